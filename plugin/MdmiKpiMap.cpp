#include "plugin/MdmiKpiMap.h"

#include "catalogue/Catalogue.h"

// Each descriptor is declared weak so that the catalogue loads even where a type is missing from the
// ASN.1 modules; the catalogue test requires every one of them. NONE names no type and stays null.
extern "C" {
#define MDMI_KPI(type, name, group, oid, asnType) extern asn_TYPE_descriptor_t asn_DEF_##asnType __attribute__((weak));
#include "catalogue/KpiCatalogue.def"
#undef MDMI_KPI
}

namespace {

using catalogue::kKpiCount;

constexpr int kGroupTable[kKpiCount] = {
#define MDMI_KPI(type, name, group, oid, asnType) group,
#include "catalogue/KpiCatalogue.def"
#undef MDMI_KPI
};

std::map<int, MdmiKpiData> BuildCatalogue() {
    std::map<int, MdmiKpiData> rows;
#define MDMI_KPI(type, name, group, oid, asnType) \
    rows.emplace(type, MdmiKpiData{type, #name, ObjId(oid), &asn_DEF_##asnType});
#include "catalogue/KpiCatalogue.def"
#undef MDMI_KPI
    return rows;
}

}  // namespace

MDMI_EXPORT std::map<int, MdmiKpiData> MdmiKpiMap::sKpiMap = BuildCatalogue();

MDMI_EXPORT bool MdmiKpiMap::isValidKpiType(int kpiType) { return static_cast<unsigned>(kpiType) < kKpiCount; }

MDMI_EXPORT const char* MdmiKpiMap::GetKpiName(int kpiType) {
    if (!isValidKpiType(kpiType)) return nullptr;
    auto it = sKpiMap.find(kpiType);
    return it == sKpiMap.end() ? nullptr : it->second.name;
}

MDMI_EXPORT int MdmiKpiMap::GetKpiLibType(int kpiType) { return isValidKpiType(kpiType) ? kGroupTable[kpiType] : -1; }

MDMI_EXPORT int MdmiKpiMap::GetKpiSize() { return kKpiCount; }
