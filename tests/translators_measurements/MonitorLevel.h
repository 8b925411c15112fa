// The monitor's log level inside the loaded plug-in, and a scope that sets it for one test.
#pragma once

#include <dlfcn.h>

#include <cstdint>

#include "support/PluginHarness.h"

namespace meas_test {

inline volatile int32_t& MonitorDebugLevel() {
    static volatile int32_t* level = [] {
        mdmi_test::PluginHarness::Get();  // loads the plug-in
        void* handle = dlopen(MDMI_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
        void* symbol = handle == nullptr ? nullptr : dlsym(handle, "_ZN12libmdmonitor17monitorDebugLevelE");
        if (handle != nullptr) dlclose(handle);
        return static_cast<volatile int32_t*>(symbol);
    }();
    static volatile int32_t none = 0;
    return level == nullptr ? none : *level;
}

class MonitorLevelScope {
public:
    explicit MonitorLevelScope(int32_t level) : m_old(MonitorDebugLevel()) { MonitorDebugLevel() = level; }
    ~MonitorLevelScope() { MonitorDebugLevel() = m_old; }
    MonitorLevelScope(const MonitorLevelScope&) = delete;
    MonitorLevelScope& operator=(const MonitorLevelScope&) = delete;

private:
    int32_t m_old;
};

}  // namespace meas_test
