#include "libmdmonitor/core/MonitorLog.h"

namespace libmdmonitor {

volatile MONITOR_DEBUG_LEVEL monitorDebugLevel = 6;

}  // namespace libmdmonitor
