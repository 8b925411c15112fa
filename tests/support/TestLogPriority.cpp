// Every test program writes the log's warnings and errors to standard error, as the tools do by default;
// tests that read log lines capture them (mdmi_platform/log_capture.h), which lets every priority through.
#include <android/log.h>

namespace {

const int kTestLogPriority = __android_log_set_minimum_priority(ANDROID_LOG_WARN);

}  // namespace
