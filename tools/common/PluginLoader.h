// Loads libmdmi.so with dlopen and resolves its entry points, as a host does.
#pragma once

#include <string>

#include "TranslatorManagerBase.h"
#include "plugin/EntryPoints.h"

class PluginLoader {
public:
    PluginLoader() = default;
    ~PluginLoader();
    PluginLoader(const PluginLoader&) = delete;
    PluginLoader& operator=(const PluginLoader&) = delete;

    // False (with error() set) when the library or one of its entry points cannot be found.
    bool load(const std::string& path);
    const std::string& error() const { return m_error; }

    // The manager created by initialize(), seen through the framework base; null before.
    TranslatorManagerBase* manager() const;

    mdmi_entry::InitializeFn initialize = nullptr;
    mdmi_entry::FinalizeFn finalize = nullptr;
    mdmi_entry::EnforceUserLoadFn enforceUserLoad = nullptr;
    mdmi_entry::GetTranslatorConfigFn getTranslatorConfig = nullptr;
    mdmi_entry::GetKpiTypeMapByOidFn getKpiTypeMapByOid = nullptr;
    mdmi_entry::GetKpiGroupIdFn getKpiGroupId = nullptr;
    mdmi_entry::GetTrapTableByKpiFn getTrapTableByKpi = nullptr;
    mdmi_entry::TranslateKpiFn translateKpi = nullptr;
    mdmi_entry::QueryKpiFn queryKpi = nullptr;
    mdmi_entry::SetPacketPayloadSizeFn setPacketPayloadSize = nullptr;
    mdmi_entry::SetPacketPayloadTypeFn setPacketPayloadType = nullptr;
    mdmi_entry::SetModemBaseTimeFn setModemBaseTime = nullptr;

private:
    void* m_handle = nullptr;
    void** m_manager = nullptr;  // &g_manager
    std::string m_error;
};
