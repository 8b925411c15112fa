// Routes each input only to the KPIs whose trap table names it, and collects the trap messages made.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "KpiObj.h"
#include "TrapTable.h"
#include "tools/common/InputFile.h"
#include "tools/common/PluginLoader.h"

struct ProducedTrap {
    int kpiType;
    std::vector<uint8_t> message;
};

class KpiRouter {
public:
    // Reads every KPI's trap table; the plug-in must be initialized.
    explicit KpiRouter(const PluginLoader& plugin);

    // The KPIs that take this input, in kpiType order.
    const std::vector<int>& route(const HostInput& input) const;
    // Translates the input for each KPI that takes it; every trap message made is handed to sink.
    // Returns the number of messages.
    size_t translate(const HostInput& input, unsigned long time, const std::function<void(const ProducedTrap&)>& sink);

private:
    using Key = std::tuple<int, int, uint32_t, std::string>;  // source, trap type, id, EM name
    static Key KeyOf(const TrapTableEntry& e);
    static Key KeyOf(const HostInput& in);

    const PluginLoader& m_plugin;
    std::map<Key, std::vector<int>> m_routes;
    std::vector<int> m_none;
};
