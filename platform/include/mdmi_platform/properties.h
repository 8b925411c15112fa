// Test and start-up hooks of the in-process system property store.
#pragma once

#include <string>

namespace mdmi_platform {

// Removes every property.
void ClearProperties();
// Reads "name=value" lines (blank lines and lines starting with '#' are skipped). False when unreadable.
bool LoadPropertiesFile(const std::string& path);

}  // namespace mdmi_platform
