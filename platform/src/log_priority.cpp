/*
 * Sets liblog's minimum priority from MDMI_LOG_PRIORITY, or from the caller's value when the
 * variable is unset, empty or not wholly a decimal number.
 */
#include "mdmi_platform/log_priority.h"

#include <android/log.h>

#include <cstdlib>

#include "mdmi_platform/export.h"

namespace mdmi_platform {

MDMI_EXPORT void UseLogPriority(int otherwise) {
    int priority = otherwise;
    const char* text = std::getenv("MDMI_LOG_PRIORITY");
    if (text != nullptr && *text != '\0') {
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        // Trailing characters, as in 4x, keep the caller's value. The range check is done on the
        // long, so a huge number becomes ANDROID_LOG_SILENT instead of being cut by the cast to
        // int.
        if (end != text && *end == '\0') priority = value < ANDROID_LOG_VERBOSE ? ANDROID_LOG_VERBOSE
                                                  : value > ANDROID_LOG_SILENT ? ANDROID_LOG_SILENT
                                                                               : static_cast<int>(value);
    }
    // Below verbose everything is written; liblog would read ANDROID_LOG_DEFAULT as "not set".
    if (priority < ANDROID_LOG_VERBOSE) priority = ANDROID_LOG_VERBOSE;
    if (priority > ANDROID_LOG_SILENT) priority = ANDROID_LOG_SILENT;
    __android_log_set_minimum_priority(priority);
}

}  // namespace mdmi_platform
