/*
 * Loads and initializes the linked plug-in, reads its catalogue, narrows it to the --kpi items and
 * prints the rows as a table or as JSON lines. RunKpis drives these steps, and the catalogue must
 * be read between the plug-in's initialize and finalize. The rows point into the catalogue vector,
 * which therefore has to stay unchanged until printing is done.
 */
#include "tools/catalogue/KpisCommand.h"

#include <algorithm>
#include <set>

#include "tools/catalogue/KpiCatalogueView.h"
#include "tools/catalogue/KpiSelection.h"
#include "tools/common/AsnValueText.h"
#include "tools/common/PrintableText.h"
#include "tools/replay/LinkedPlugin.h"

namespace {

std::string Join(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
}

void PrintJson(std::FILE* out, const KpiEntry& e) {
    std::string line = "{\"kpiType\":" + std::to_string(e.type) + ",\"name\":";
    AppendJsonString(e.name.data(), e.name.size(), line);
    line += ",\"oid\":";
    AppendJsonString(e.oid.data(), e.oid.size(), line);
    line += ",\"group\":" + std::to_string(e.group) + ",\"asnType\":";
    // A missing ASN.1 type becomes null rather than an empty string, so a reader can tell that
    // there is none.
    if (e.asnType.empty())
        line += "null";
    else
        AppendJsonString(e.asnType.data(), e.asnType.size(), line);
    line += std::string(",\"translated\":") + (e.translated ? "true" : "false") + ",\"inputs\":[";
    for (size_t i = 0; i < e.inputs.size(); ++i) {
        if (i > 0) line += ',';
        AppendJsonString(e.inputs[i].data(), e.inputs[i].size(), line);
    }
    line += "]}\n";
    std::fputs(line.c_str(), out);
}

void PrintTable(std::FILE* out, const std::vector<const KpiEntry*>& rows) {
    // The starting widths are the lengths of the headings "name", "OID" and "ASN.1 type", so a
    // column is never narrower than its heading.
    size_t name = 4, oid = 3, asn = 10;
    for (const KpiEntry* e : rows) {
        name = std::max(name, e->name.size());
        oid = std::max(oid, e->oid.size());
        asn = std::max(asn, e->asnType.size());
    }
    const int n = static_cast<int>(name), o = static_cast<int>(oid), a = static_cast<int>(asn);
    auto row = [&](const std::string& number, const std::string& kpi, const std::string& objId, const std::string& group,
                   const std::string& type, const char* translated, const std::string& inputs) {
        char text[512];
        std::snprintf(text, sizeof text, "%3s  %-*s  %-*s  %5s  %-*s  %-10s  ", number.c_str(), n, kpi.c_str(), o,
                      objId.c_str(), group.c_str(), a, type.c_str(), translated);
        // The inputs are appended outside the fixed buffer, so a long list is not cut at its size.
        // Trailing padding is then trimmed for rows without inputs.
        std::string line = text + inputs;
        line.erase(line.find_last_not_of(' ') + 1);
        std::fprintf(out, "%s\n", line.c_str());
    };
    row("#", "name", "OID", "group", "ASN.1 type", "translated", "inputs");
    for (const KpiEntry* e : rows)
        row(std::to_string(e->type), e->name, e->oid, std::to_string(e->group), e->asnType.empty() ? "-" : e->asnType,
            e->translated ? "yes" : "no", Join(e->inputs));
}

}  // namespace

int RunKpis(const KpisOptions& o, std::FILE* out, std::FILE* err) {
    std::string error;
    const std::string library = LinkedPluginPath(error);
    PluginLoader plugin;
    if (library.empty() || !plugin.load(library)) {
        std::fprintf(err, "mdmi kpis: %s\n", PrintableText(library.empty() ? error : plugin.error()).c_str());
        return 1;
    }
    plugin.initialize();
    // Finalizes the plug-in on every return below. Declared after plugin, it is destroyed first,
    // so finalize runs while the loader still exists.
    struct Finalize {
        PluginLoader& p;
        ~Finalize() { p.finalize(); }
    } finalize{plugin};
    const std::vector<KpiEntry> catalogue = ReadKpiCatalogue(plugin);
    std::vector<std::string> items;
    std::set<int> only;
    // translatedOnly is false because a listing should also show KPIs without a translator.
    if (!SplitKpiItems(o.kpis, items, error) || !SelectKpis(catalogue, items, false, only, error)) {
        std::fprintf(err, "mdmi kpis: %s\n", PrintableText(error).c_str());
        return 2;
    }
    std::vector<const KpiEntry*> rows;
    // Every accepted item selects at least one KPI, so an empty set here means that no --kpi was
    // given, and all rows are shown.
    for (const KpiEntry& e : catalogue)
        if (only.empty() || only.count(e.type) != 0) rows.push_back(&e);
    if (o.json) {
        for (const KpiEntry* e : rows) PrintJson(out, *e);
    } else {
        PrintTable(out, rows);
    }
    return 0;
}
