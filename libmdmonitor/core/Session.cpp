#include "libmdmonitor/core/Session.h"

#include "libmdmonitor/core/MonitorLog.h"

namespace libmdmonitor {

Session::Session() { MDM_LOGD("Session constructor done!"); }

// Destroying the trap sender stops its thread.
Session::~Session() = default;

}  // namespace libmdmonitor
