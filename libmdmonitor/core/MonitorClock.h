// Wall-clock seconds for session ages. Tests install their own source to step over the seven-day expiry.
#pragma once

#include <cstdint>

namespace libmdmonitor {

using MonitorTimeSource = int64_t (*)();

// Seconds since the epoch from the installed source (time() by default); a failed read gives -1.
int64_t MonitorNow();
// Installs a source; null restores time().
void SetMonitorTimeSource(MonitorTimeSource source);

}  // namespace libmdmonitor
