// The monitor's logging rule: tag "libmdmonitor", written only when monitorDebugLevel <= priority. The
// level is read afresh at each message, and a message below it costs no formatting. The variable itself is
// defined once, by the monitor core (libmdmonitor/core/MonitorLog.cpp); everything that writes such lines
// (core, decoder, transport, the plug-in's translators) sees it through this header.
#pragma once

#include <android/log.h>

#include <atomic>
#include <cstdint>

#include "mdmi_platform/export.h"

namespace libmdmonitor {

using MONITOR_DEBUG_LEVEL = int32_t;
// Read and written from any thread without a lock; a change takes effect at the next message.
extern MDMI_EXPORT std::atomic<MONITOR_DEBUG_LEVEL> monitorDebugLevel;
static_assert(sizeof(std::atomic<MONITOR_DEBUG_LEVEL>) == sizeof(MONITOR_DEBUG_LEVEL), "plain 32-bit layout");

inline bool MonitorLogEnabled(int priority) {
    return monitorDebugLevel.load(std::memory_order_relaxed) <= priority;
}

}  // namespace libmdmonitor

#define MDM_LOG(priority, ...)                                                   \
    do {                                                                         \
        if (::libmdmonitor::MonitorLogEnabled(priority))                         \
            __android_log_print((priority), "libmdmonitor", __VA_ARGS__);        \
    } while (0)
#define MDM_LOGE(...) MDM_LOG(ANDROID_LOG_ERROR, __VA_ARGS__)
#define MDM_LOGW(...) MDM_LOG(ANDROID_LOG_WARN, __VA_ARGS__)
#define MDM_LOGI(...) MDM_LOG(ANDROID_LOG_INFO, __VA_ARGS__)
#define MDM_LOGD(...) MDM_LOG(ANDROID_LOG_DEBUG, __VA_ARGS__)
#define MDM_LOGV(...) MDM_LOG(ANDROID_LOG_VERBOSE, __VA_ARGS__)
