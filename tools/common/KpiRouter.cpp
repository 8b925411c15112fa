#include "tools/common/KpiRouter.h"

KpiRouter::KpiRouter(const PluginLoader& plugin) : m_plugin(plugin) {
    TranslatorManagerBase* manager = plugin.manager();
    const int count = manager == nullptr ? 0 : manager->getKpiSize();
    for (int k = 0; k < count; ++k) {
        const TrapTable* table = plugin.getTrapTableByKpi(k);
        if (table == nullptr) continue;
        for (const TrapTableEntry& e : *table) {
            std::vector<int>& kpis = m_routes[KeyOf(e)];
            if (kpis.empty() || kpis.back() != k) kpis.push_back(k);
        }
    }
}

KpiRouter::Key KpiRouter::KeyOf(const TrapTableEntry& e) {
    return Key{e.source, e.source == KPI_SOURCE_ICD ? e.trapType : 0, e.source == KPI_SOURCE_EM ? 0 : e.id, e.emName};
}

KpiRouter::Key KpiRouter::KeyOf(const HostInput& in) {
    switch (in.source) {
        case KPI_SOURCE_ICD:
            return Key{in.source, in.icdRecord ? TRAP_TYPE_ICD_RECORD : TRAP_TYPE_ICD_EVENT, in.id, std::string()};
        case KPI_SOURCE_EM:
            return Key{in.source, 0, 0, in.em ? in.em->name() : ""};
        default:
            return Key{in.source, 0, in.id, std::string()};
    }
}

const std::vector<int>& KpiRouter::route(const HostInput& input) const {
    auto it = m_routes.find(KeyOf(input));
    return it == m_routes.end() ? m_none : it->second;
}

size_t KpiRouter::translate(const HostInput& input, unsigned long time,
                            const std::function<void(const ProducedTrap&)>& sink) {
    size_t made = 0;
    for (int k : route(input)) {
        KpiObj obj;
        const void* data = input.source == KPI_SOURCE_EM ? static_cast<const void*>(input.em.get())
                                                          : static_cast<const void*>(input.bytes.data());
        const unsigned long length = input.source == KPI_SOURCE_EM ? 0 : input.bytes.size();
        const int result = m_plugin.translateKpi(k, input.id, 0, time, input.source, obj, length, data, nullptr);
        if (result != 1) continue;
        size_t n = 0;
        const uint8_t* bytes = obj.GetByteArray(n);
        sink(ProducedTrap{k, std::vector<uint8_t>(bytes, bytes + n)});
        ++made;
    }
    return made;
}
