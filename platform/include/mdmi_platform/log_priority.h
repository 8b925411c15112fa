// What the Android log writes to standard error on a workstation.
#pragma once

namespace mdmi_platform {

// Sets the process's minimum log priority: MDMI_LOG_PRIORITY (a number 2 verbose .. 8 silent) when it is
// set, otherwise the given priority. Programs call it once at start, before anything logs.
void UseLogPriority(int otherwise);

}  // namespace mdmi_platform
