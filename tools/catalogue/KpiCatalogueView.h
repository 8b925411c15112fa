// The KPI catalogue as the tools show it: every KPI type with its name, OID, group and ASN.1 type, whether
// the plug-in translates it, and the inputs its trap table names. Read through the loaded plug-in (its
// entry points and its manager) and the catalogue's own table of names and types.
#pragma once

#include <string>
#include <vector>

#include "tools/common/PluginLoader.h"

struct KpiEntry {
    int type = 0;
    std::string name;
    std::string oid;
    int group = 0;
    std::string asnType;  // "" when the KPI has none
    bool translated = false;
    std::vector<std::string> inputs;  // "icd-record 0x7100", "em MSG_...", "ap 21", "plugin 0"
};

// The plug-in must be initialized.
std::vector<KpiEntry> ReadKpiCatalogue(const PluginLoader& plugin);
