/*
 * Turns the plug-in's trap tables around: the constructor reads them once, KPI by KPI, into maps
 * from an id or EM name to the KPIs that list it, so routing an input is a single lookup. The
 * translate methods then run the input through each KPI of its route and lend every message made
 * to the sink. All translations share m_made, so the sink must copy what it wants to keep, and
 * must not translate through the same router while it still needs the bytes.
 */
#include "tools/common/KpiRouter.h"

namespace {

// Looking at the last entry is enough because the constructor adds KPIs in rising order: a table
// that names an id twice offers the same k twice in a row.
void AddRoute(std::vector<int>& kpis, int k) {
    if (kpis.empty() || kpis.back() != k) kpis.push_back(k);
}

}  // namespace

KpiRouter::KpiRouter(const PluginLoader& plugin, const std::set<int>& only) : m_plugin(plugin) {
    TranslatorManagerBase* manager = plugin.manager();
    const int count = manager == nullptr ? 0 : manager->getKpiSize();
    for (int k = 0; k < count; ++k) {
        if (!only.empty() && only.count(k) == 0) continue;
        const TrapTable* table = plugin.getTrapTableByKpi(k);
        if (table == nullptr) continue;
        // Only ICD keys carry the trap type, which keeps a record and an event with the same id
        // apart. Other sources get 0, and route must build its keys the same way to find them.
        for (const TrapTableEntry& e : *table) {
            if (e.source == KPI_SOURCE_EM)
                AddRoute(m_byEmName[e.emName], k);
            else
                AddRoute(m_byId[IdKey{e.source, e.source == KPI_SOURCE_ICD ? e.trapType : 0, e.id}], k);
        }
    }
}

// The view borrows the bytes and the EM message, so the input must outlive it unchanged.
RoutedInput KpiRouter::ViewOf(const HostInput& in) {
    RoutedInput view;
    view.source = in.source;
    view.icdRecord = in.icdRecord;
    view.id = in.id;
    view.em = in.em.get();
    view.bytes = in.bytes.data();
    view.length = in.bytes.size();
    return view;
}

const std::vector<int>& KpiRouter::routeEm(const char* name) const {
    if (name == nullptr) return m_none;
    auto it = m_byEmName.find(std::string_view(name));
    return it == m_byEmName.end() ? m_none : it->second;
}

const std::vector<int>& KpiRouter::routeIcd(bool record, uint32_t id) const {
    auto it = m_byId.find(IdKey{KPI_SOURCE_ICD, record ? TRAP_TYPE_ICD_RECORD : TRAP_TYPE_ICD_EVENT, id});
    return it == m_byId.end() ? m_none : it->second;
}

const std::vector<int>& KpiRouter::route(const RoutedInput& input) const {
    switch (input.source) {
        case KPI_SOURCE_EM:
            return routeEm(input.em != nullptr ? input.em->name() : nullptr);
        case KPI_SOURCE_ICD:
            return routeIcd(input.icdRecord, input.id);
        default: {
            auto it = m_byId.find(IdKey{input.source, 0, input.id});
            return it == m_byId.end() ? m_none : it->second;
        }
    }
}

const std::vector<int>& KpiRouter::route(const HostInput& input) const { return route(ViewOf(input)); }

std::vector<uint32_t> KpiRouter::icdIds(bool record) const {
    std::vector<uint32_t> ids;
    const int trapType = record ? TRAP_TYPE_ICD_RECORD : TRAP_TYPE_ICD_EVENT;
    // The map is ordered by source, trap type and id, so the ids come out rising and without
    // repeats.
    for (const auto& entry : m_byId)
        if (std::get<0>(entry.first) == KPI_SOURCE_ICD && std::get<1>(entry.first) == trapType)
            ids.push_back(std::get<2>(entry.first));
    return ids;
}

std::vector<std::string> KpiRouter::emNames() const {
    std::vector<std::string> names;
    for (const auto& entry : m_byEmName) names.push_back(entry.first);
    return names;
}

size_t KpiRouter::translate(const HostInput& input, unsigned long time,
                            const std::function<void(const ProducedTrap&)>& sink) {
    const RoutedInput view = ViewOf(input);
    return translate(view, route(view), time, sink);
}

size_t KpiRouter::translate(const RoutedInput& input, const std::vector<int>& kpis, unsigned long time,
                            const std::function<void(const ProducedTrap&)>& sink, const TranslateContext* context) {
    size_t made = 0;
    const bool em = input.source == KPI_SOURCE_EM;
    const void* data = em ? static_cast<const void*>(input.em) : static_cast<const void*>(input.bytes);
    const unsigned long length = em ? 0 : input.length;
    for (int k : kpis) {
        const int result = m_plugin.translateKpi(k, input.id, 0, time, input.source, m_made, length, data, context);
        // Any result but 1 counts as no message, and m_made is then not read.
        if (result != 1) continue;
        size_t n = 0;
        const uint8_t* bytes = m_made.GetByteArray(n);
        sink(ProducedTrap{k, bytes, n});
        ++made;
    }
    return made;
}
