/*
 * Builds one KpiEntry per KPI type by joining what the loaded plug-in reports (OIDs, groups,
 * translators, trap tables) with the static table in MdmiKpiMap. Types run from 0 without gaps, so
 * an entry's index equals its type, and SelectKpis relies on that to look up numbers.
 */
#include "tools/catalogue/KpiCatalogueView.h"

#include <map>

#include "plugin/MdmiKpiMap.h"
#include "tools/replay/KpiPrinter.h"

std::vector<KpiEntry> ReadKpiCatalogue(const PluginLoader& plugin) {
    std::vector<KpiEntry> entries;
    TranslatorManagerBase* manager = plugin.manager();
    // Without a manager the number of KPIs is unknown, so the catalogue comes back empty.
    if (manager == nullptr) return entries;
    std::map<int, ObjId*> oids;
    plugin.getKpiTypeMapByOid(ObjId(), oids);
    for (int k = 0; k < manager->getKpiSize(); ++k) {
        KpiEntry e;
        e.type = k;
        const char* name = MdmiKpiMap::GetKpiName(k);
        // A type without a name gets a made-up one, such as "kpi12", so it can still be listed and
        // selected.
        e.name = name != nullptr ? name : "kpi" + std::to_string(k);
        auto oid = oids.find(k);
        if (oid != oids.end() && oid->second != nullptr) e.oid = oid->second->text;
        e.group = plugin.getKpiGroupId(k);
        auto row = MdmiKpiMap::sKpiMap.find(k);
        if (row != MdmiKpiMap::sKpiMap.end() && row->second.asnDescriptor != nullptr && row->second.asnDescriptor->name != nullptr)
            e.asnType = row->second.asnDescriptor->name;
        e.translated = manager->getTranslator(k) != nullptr;
        if (const TrapTable* table = plugin.getTrapTableByKpi(k)) {
            for (const TrapTableEntry& t : *table) {
                InputLabel label;
                label.source = t.source;
                label.icdRecord = t.trapType == TRAP_TYPE_ICD_RECORD;
                label.id = t.id;
                label.emName = t.emName.c_str();
                e.inputs.push_back(label.Text());
            }
        }
        entries.push_back(std::move(e));
    }
    return entries;
}
