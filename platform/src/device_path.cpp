/*
 * Places an absolute path under the directory named by MDMI_SYSROOT: with root /tmp/r/, /data/x
 * becomes /tmp/r/data/x. Relative paths come back unchanged.
 */
#include "mdmi_platform/device_path.h"

#include <cstdlib>

#include "mdmi_platform/export.h"

namespace mdmi_platform {

MDMI_EXPORT std::string DevicePath(const std::string& absolute) {
    const char* root = std::getenv("MDMI_SYSROOT");
    if (root == nullptr || *root == '\0' || absolute.empty() || absolute[0] != '/') return absolute;
    std::string out(root);
    while (!out.empty() && out.back() == '/') out.pop_back();
    return out + absolute;
}

}  // namespace mdmi_platform
