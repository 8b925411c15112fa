/*
 * Returns seconds from a process-wide replaceable source, or from time().
 */
#include "libmdmonitor/core/MonitorClock.h"

#include <atomic>
#include <ctime>

namespace libmdmonitor {

namespace {
std::atomic<MonitorTimeSource> g_timeSource{nullptr};
}

int64_t MonitorNow() {
    // Loaded once, so a concurrent reset to null cannot fall between test and call.
    const MonitorTimeSource source = g_timeSource.load(std::memory_order_acquire);
    if (source != nullptr) return source();
    return static_cast<int64_t>(std::time(nullptr));
}

void SetMonitorTimeSource(MonitorTimeSource source) { g_timeSource.store(source, std::memory_order_release); }

}  // namespace libmdmonitor
