// The root of every HIDL interface: liveness (ping) and death notification.
#pragma once

#include <utils/RefBase.h>

#include <cstdint>

#include "hidl/HidlSupport.h"
#include "hidl/Status.h"
#include "mdmi_platform/export.h"
#include "mdmi_platform/tsan_refs.h"

namespace android {
namespace hidl {
namespace base {
namespace V1_0 {

struct DeathLinks;

struct MDMI_EXPORT IBase : virtual public ::android::RefBase {
    static const char* descriptor;

    IBase();
    virtual ~IBase();

    virtual bool isRemote() const { return false; }

    // Registers a recipient to be told, on a runtime thread, when this service dies. The recipient is held
    // weakly: whoever links it keeps it alive. False when the service is already dead.
    virtual ::android::hardware::Return<bool> linkToDeath(
        const ::android::sp<::android::hardware::hidl_death_recipient>& recipient, uint64_t cookie);
    // DEAD_OBJECT once the service has died.
    virtual ::android::hardware::Return<void> ping();
    // Removes every registration of the recipient; false when it was not registered.
    virtual ::android::hardware::Return<bool> unlinkToDeath(
        const ::android::sp<::android::hardware::hidl_death_recipient>& recipient);

protected:
    MDMI_TSAN_LAST_STRONG_REF

private:
    IBase(const IBase&) = delete;
    IBase& operator=(const IBase&) = delete;

    friend struct DeathLinks;
    DeathLinks* const m_deathLinks;
};

}  // namespace V1_0
}  // namespace base
}  // namespace hidl
}  // namespace android
