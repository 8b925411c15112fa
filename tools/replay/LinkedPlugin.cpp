/*
 * Finds the file the loaded libmdmi.so came from by asking the dynamic loader, and checks a given
 * path against it by file identity. IsLinkedPlugin relies on LinkedPluginPath for both the path
 * and the reason when there is none.
 */
#include "tools/replay/LinkedPlugin.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr const char* kLinkedName = "libmdmi.so";

}  // namespace

std::string LinkedPluginPath(std::string& error) {
    // Already loaded as the tool's own dependency, so this only looks it up.
    void* handle = dlopen(kLinkedName, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) {
        error = std::string("cannot find the loaded ") + kLinkedName;
        return std::string();
    }
    const link_map* map = nullptr;
    std::string path;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr) path = map->l_name;
    // A successful dlopen adds a reference even with RTLD_NOLOAD, and this gives it back. The name
    // belongs to the loader, so it is copied into path first.
    dlclose(handle);
    if (path.empty()) error = std::string("cannot tell where the loaded ") + kLinkedName + " comes from";
    return path;
}

bool IsLinkedPlugin(const std::string& path, std::string& error) {
    const std::string linked = LinkedPluginPath(error);
    if (linked.empty()) return false;
    struct stat wanted {}, loaded {};
    if (stat(path.c_str(), &wanted) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    if (stat(linked.c_str(), &loaded) != 0) {
        error = linked + ": " + std::strerror(errno);
        return false;
    }
    // Device and inode together identify a file: a symbolic or hard link to the library passes, a
    // byte-for-byte copy does not.
    if (wanted.st_dev != loaded.st_dev || wanted.st_ino != loaded.st_ino) {
        error = path + ": not the " + kLinkedName + " this tool is linked with (" + linked +
                "); the replay runs only that one";
        return false;
    }
    return true;
}
