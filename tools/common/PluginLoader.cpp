/*
 * Opens the plug-in and fills the public function pointers by symbol name, collecting each missing
 * name in the error instead of stopping at the first. The library stays open until the destructor,
 * so the pointers must not be used after the loader is gone.
 */
#include "tools/common/PluginLoader.h"

#include <dlfcn.h>

PluginLoader::~PluginLoader() {
    if (m_handle != nullptr) dlclose(m_handle);
}

bool PluginLoader::load(const std::string& path) {
    // RTLD_NOW makes unresolved functions fail here rather than at their first call.
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        const char* why = dlerror();
        m_error = why == nullptr ? "cannot load " + path : why;
        return false;
    }
    bool ok = true;
    auto resolve = [&](auto& fn, const char* symbol) {
        void* p = dlsym(m_handle, symbol);
        if (p == nullptr) {
            m_error += std::string(m_error.empty() ? "" : "; ") + "missing entry point " + symbol;
            ok = false;
        }
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(p);
    };
    resolve(initialize, "initialize");
    resolve(finalize, "finalize");
    // This entry point is looked up by its mangled C++ name, the others by plain names.
    resolve(enforceUserLoad, "_Z15enforceUserLoadv");
    resolve(getTranslatorConfig, "getTranslatorConfig");
    resolve(getKpiTypeMapByOid, "getKpiTypeMapByOid");
    resolve(getKpiGroupId, "getKpiGroupId");
    resolve(getTrapTableByKpi, "getTrapTableByKpi");
    resolve(translateKpi, "translateKpi");
    resolve(queryKpi, "queryKpi");
    resolve(setPacketPayloadSize, "setPacketPayloadSize");
    resolve(setPacketPayloadType, "setPacketPayloadType");
    resolve(setModemBaseTime, "setModemBaseTime");
    // For a variable dlsym gives its address, so manager() reads the current pointer at each call
    // and sees one set after loading.
    resolve(m_manager, "g_manager");
    return ok;
}

TranslatorManagerBase* PluginLoader::manager() const {
    // The exported manager derives from the framework base alone, so the pointer is the base's.
    return m_manager == nullptr ? nullptr : static_cast<TranslatorManagerBase*>(*m_manager);
}
