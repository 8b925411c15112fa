// The client side of the modem monitor: a monitor client registers this callback to receive its traps.
#pragma once

#include <cstdint>

#include "android/hidl/base/1.0/IBase.h"
#include "hidl/HidlSupport.h"
#include "hidl/Status.h"
#include "mdmi_platform/export.h"

namespace vendor {
namespace korvane {
namespace hardware {
namespace mdmonitor {
namespace V1_0 {

struct MDMI_EXPORT IMDMonitorClientCallback : public ::android::hidl::base::V1_0::IBase {
    static const char* descriptor;

    ~IMDMonitorClientCallback() override;

    // Delivers one MCP frame (a trap message) to the client. A status that is not OK means the frame did
    // not reach it.
    virtual ::android::hardware::Return<void> trapCallback(const ::android::hardware::hidl_vec<uint8_t>& data) = 0;
};

}  // namespace V1_0
}  // namespace mdmonitor
}  // namespace hardware
}  // namespace korvane
}  // namespace vendor
