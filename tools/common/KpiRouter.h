// Routes each input only to the KPIs whose trap table names it, and collects the trap messages made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "EmMessage.h"
#include "KpiObj.h"
#include "TrapTable.h"
#include "tools/common/InputFile.h"
#include "tools/common/PluginLoader.h"

// A trap message the plug-in made, lent to the sink for the length of its call (the bytes stay in the
// plug-in's KPI object, which the next translation reuses).
struct ProducedTrap {
    int kpiType;
    const uint8_t* message;
    size_t length;
};

// One input as the plug-in takes it, without owning anything: an ICD frame or AP record (bytes), an EM
// message view, or a plug-in value id.
struct RoutedInput {
    KPI_SOURCE_TYPE source = KPI_SOURCE_PLUGIN;
    bool icdRecord = true;          // ICD: record (trap type 7) or event (8)
    uint32_t id = 0;                // ICD id, AP message id or plug-in value id
    const EmMessage* em = nullptr;  // EM
    const uint8_t* bytes = nullptr; // ICD frame or AP record
    size_t length = 0;
};

class KpiRouter {
public:
    // Reads every KPI's trap table; the plug-in must be initialized. A non-empty only set keeps the KPIs
    // it names and drops the others.
    explicit KpiRouter(const PluginLoader& plugin, const std::set<int>& only = {});

    // The KPIs that take this input, in kpiType order.
    const std::vector<int>& route(const HostInput& input) const;
    const std::vector<int>& route(const RoutedInput& input) const;
    const std::vector<int>& routeEm(const char* name) const;
    const std::vector<int>& routeIcd(bool record, uint32_t id) const;

    // Every ICD id (records and events) and EM message name that some kept KPI takes.
    std::vector<uint32_t> icdIds(bool record) const;
    std::vector<std::string> emNames() const;

    // Translates the input for each KPI that takes it; every trap message made is handed to sink.
    // Returns the number of messages.
    size_t translate(const HostInput& input, unsigned long time, const std::function<void(const ProducedTrap&)>& sink);
    // The same for the given KPIs (a route); a null context means SIM 0.
    size_t translate(const RoutedInput& input, const std::vector<int>& kpis, unsigned long time,
                     const std::function<void(const ProducedTrap&)>& sink, const TranslateContext* context = nullptr);

private:
    using IdKey = std::tuple<int, int, uint32_t>;  // source, trap type, id
    static RoutedInput ViewOf(const HostInput& in);

    const PluginLoader& m_plugin;
    KpiObj m_made;  // every translation's, so that its buffer is allocated once
    std::map<IdKey, std::vector<int>> m_byId;
    std::map<std::string, std::vector<int>, std::less<>> m_byEmName;
    std::vector<int> m_none;
};
