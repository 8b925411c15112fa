// System properties kept in this process; seeded from the file named by MDMI_PROPERTIES.
#include <sys/system_properties.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

#include "mdmi_platform/export.h"
#include "mdmi_platform/properties.h"

namespace {

// The mutex guards the other two members; each function that uses the store holds it throughout.
struct Store {
    std::mutex mutex;
    std::map<std::string, std::string> values;
    bool seeded = false;
};

Store& TheStore() {
    static Store store;
    return store;
}

// Merges the file's lines into values and returns false if it cannot be opened. Later lines win
// over earlier ones and over what was there.
bool LoadInto(std::map<std::string, std::string>& values, const std::string& path) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        // Only the first = splits, and spaces stay: a=b=c stores b=c under a. The value is cut to
        // PROP_VALUE_MAX - 1 bytes to leave room for the terminator on reading.
        values[line.substr(0, eq)] = line.substr(eq + 1, PROP_VALUE_MAX - 1);
    }
    return true;
}

// The first use seeds the store from MDMI_PROPERTIES, once.
void SeedLocked(Store& store) {
    if (store.seeded) return;
    // Set before the load, so a missing file is not tried again.
    store.seeded = true;
    const char* path = std::getenv("MDMI_PROPERTIES");
    if (path != nullptr && *path != '\0') LoadInto(store.values, path);
}

}  // namespace

extern "C" MDMI_EXPORT int __system_property_get(const char* name, char* value) {
    if (value == nullptr) return 0;
    // From here on each return leaves value a terminated string; a missing property and an empty
    // one both give 0.
    value[0] = '\0';
    if (name == nullptr) return 0;
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    SeedLocked(store);
    auto it = store.values.find(name);
    if (it == store.values.end()) return 0;
    size_t n = std::min(it->second.size(), static_cast<size_t>(PROP_VALUE_MAX - 1));
    std::memcpy(value, it->second.data(), n);
    value[n] = '\0';
    return static_cast<int>(n);
}

extern "C" MDMI_EXPORT int __system_property_set(const char* name, const char* value) {
    if (name == nullptr || *name == '\0') return -1;
    if (value == nullptr) value = "";
    // Too long a value is refused whole here, whereas a value from a file is cut.
    if (std::strlen(value) >= PROP_VALUE_MAX) return -1;
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    SeedLocked(store);
    store.values[name] = value;
    return 0;
}

namespace mdmi_platform {

MDMI_EXPORT void ClearProperties() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    store.seeded = true;  // a cleared store stays empty; it is not seeded again
    store.values.clear();
}

MDMI_EXPORT bool LoadPropertiesFile(const std::string& path) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    // Seeding first lets this file's values override the seed; seeded later, the seed would
    // overwrite them.
    SeedLocked(store);
    return LoadInto(store.values, path);
}

}  // namespace mdmi_platform
