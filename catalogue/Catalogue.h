// What the catalogue tables give at compile time: the KPI numbers by name (kpi::bandIndicatorValue == 56),
// the KPI count, and the translator registry rows, with the checks that keep the tables consistent.
#pragma once

#include <cstddef>

namespace kpi {
enum : int {
#define MDMI_KPI(type, name, group, oid, asnType) name = type,
#include "catalogue/KpiCatalogue.def"
#undef MDMI_KPI
};
}  // namespace kpi

namespace catalogue {

constexpr int kKpiTypes[] = {
#define MDMI_KPI(type, name, group, oid, asnType) type,
#include "catalogue/KpiCatalogue.def"
#undef MDMI_KPI
};

// The number of KPI types: the number of catalogue rows.
constexpr int kKpiCount = static_cast<int>(sizeof kKpiTypes / sizeof kKpiTypes[0]);

constexpr bool RowsInOrder() {
    for (int i = 0; i < kKpiCount; ++i)
        if (kKpiTypes[i] != i) return false;
    return true;
}
static_assert(RowsInOrder(), "catalogue/KpiCatalogue.def: row i must have kpiType i");

struct RegistryRow {
    int kpiType;
    const char* name;
    bool flag;  // the BaseTranslator constructor argument
};

constexpr RegistryRow kRegistry[] = {
#define MDMI_REGISTRY(name, flag) {kpi::name, #name, flag},
#include "catalogue/TranslatorRegistry.def"
#undef MDMI_REGISTRY
};

// The number of translators the library is to have.
constexpr int kRegistryCount = static_cast<int>(sizeof kRegistry / sizeof kRegistry[0]);

constexpr bool InRegistry(int kpiType) {
    for (const RegistryRow& row : kRegistry)
        if (row.kpiType == kpiType) return true;
    return false;
}

constexpr bool RegistryRowsUnique() {
    for (int i = 0; i < kRegistryCount; ++i)
        for (int j = i + 1; j < kRegistryCount; ++j)
            if (kRegistry[i].kpiType == kRegistry[j].kpiType) return false;
    return true;
}
static_assert(RegistryRowsUnique(), "catalogue/TranslatorRegistry.def: a KPI has two rows");

}  // namespace catalogue
