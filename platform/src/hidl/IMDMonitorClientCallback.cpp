#include "vendor/korvane/hardware/mdmonitor/1.0/IMDMonitorClientCallback.h"

namespace vendor {
namespace korvane {
namespace hardware {
namespace mdmonitor {
namespace V1_0 {

const char* IMDMonitorClientCallback::descriptor = "vendor.korvane.hardware.mdmonitor@1.0::IMDMonitorClientCallback";

IMDMonitorClientCallback::~IMDMonitorClientCallback() = default;

}  // namespace V1_0
}  // namespace mdmonitor
}  // namespace hardware
}  // namespace korvane
}  // namespace vendor
