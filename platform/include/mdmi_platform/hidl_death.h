// Test hooks of the HIDL layer: end a service as if its process had died.
#pragma once

#include "android/hidl/base/1.0/IBase.h"
#include "mdmi_platform/export.h"

namespace mdmi_platform {

// Marks the service dead and queues a death notification for each recipient linked to it; the
// notifications are delivered on the runtime's death notification thread, as the binder driver does
// for a process that went away. Returns at once.
MDMI_EXPORT void KillHidlService(const android::sp<android::hidl::base::V1_0::IBase>& service);
// True once KillHidlService was called for the service.
MDMI_EXPORT bool IsHidlServiceDead(const android::hidl::base::V1_0::IBase& service);
// Waits until every death notification queued so far has been delivered.
MDMI_EXPORT void FlushDeathNotifications();

}  // namespace mdmi_platform
