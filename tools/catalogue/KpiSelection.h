// The KPIs a command line names with --kpi: names as in the catalogue, numbers (kpiType) and globs
// ('mac*', '*Measurement*'), several to an argument separated by commas.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "tools/catalogue/KpiCatalogueView.h"

// The items of --kpi arguments, split at commas; false with a reason for an empty item (--kpi '' or 'a,,b').
bool SplitKpiItems(const std::vector<std::string>& arguments, std::vector<std::string>& items, std::string& error);

// Adds the KPIs every item names. With translatedOnly, a KPI without a translator named by its name or
// number is an error and a glob takes only the translated ones it matches. False with a reason (a name that
// names nothing gets the closest names suggested).
bool SelectKpis(const std::vector<KpiEntry>& catalogue, const std::vector<std::string>& items, bool translatedOnly,
                std::set<int>& selected, std::string& error);
