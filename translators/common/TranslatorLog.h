// Log lines of translators. The tag is the KPI's name (KPI_LOG); the few lines under another tag, such as
// "MDMI", name it (TAG_LOG). Lines under the monitor's "libmdmonitor" rule use MDM_LOG of
// base/MonitorLogRule.h.
//
//   KPI_LOG(*this, ANDROID_LOG_ERROR, "Not supoprted version = %d", version);   // tag "roamingIndicator"
//   KPI_LOG(r.translator(), ANDROID_LOG_ERROR, "OOM calloc failed!");          // inside a value function
//   TAG_LOG(kMdmiTag, ANDROID_LOG_DEBUG, "...");
#pragma once

#include <android/log.h>

#include "BaseTranslator.h"

namespace mdmi {
constexpr char kMdmiTag[] = "MDMI";
}  // namespace mdmi

#define KPI_LOG(translator, priority, ...) \
    __android_log_print((priority), (translator).kpiName().c_str(), __VA_ARGS__)
#define TAG_LOG(tag, priority, ...) __android_log_print((priority), (tag), __VA_ARGS__)
// True when a line of this priority under the KPI's tag is written (guards costly formatting).
#define KPI_LOG_ENABLED(translator, priority) \
    __android_log_is_loggable((priority), (translator).kpiName().c_str(), ANDROID_LOG_DEFAULT)
