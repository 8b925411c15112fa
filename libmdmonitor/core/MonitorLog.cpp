/*
 * Holds the log level that threads share, hence atomic.
 */
#include "libmdmonitor/core/MonitorLog.h"

namespace libmdmonitor {

// Starts at 6; onSetDebugLevel replaces it for managing users only.
std::atomic<MONITOR_DEBUG_LEVEL> monitorDebugLevel{6};

}  // namespace libmdmonitor
