// KPI type numbers by name, from the catalogue: kpi::bandIndicatorValue == 56.
#pragma once

namespace kpi {
enum : int {
#define MDMI_KPI(type, name, group, oid, asnType) name = type,
#include "plugin/KpiCatalogue.def"
#undef MDMI_KPI
};
}  // namespace kpi
