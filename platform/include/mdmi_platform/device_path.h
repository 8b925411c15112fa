// Absolute device paths, relocated under MDMI_SYSROOT when that variable is set (tests, workstations).
#pragma once

#include <string>

namespace mdmi_platform {

// "/vendor/etc/mddb" -> "$MDMI_SYSROOT/vendor/etc/mddb"; unchanged when MDMI_SYSROOT is unset or empty.
// Relative paths are returned unchanged.
std::string DevicePath(const std::string& absolute);

}  // namespace mdmi_platform
