// The KPI catalogue: name, OID, MDMI ASN.1 type and group of each KPI type (catalogue/KpiCatalogue.def).
#pragma once

#include <map>

#include "ObjId.h"
#include "asn_application.h"
#include "mdmi_platform/export.h"

struct MdmiKpiData {
    int kpiType;
    const char* name;
    ObjId objId;
    asn_TYPE_descriptor_t* asnDescriptor;  // null for the one KPI without a type (fooBar)
};

class MDMI_EXPORT MdmiKpiMap {
public:
    static std::map<int, MdmiKpiData> sKpiMap;

    static const char* GetKpiName(int kpiType);
    static bool isValidKpiType(int kpiType);
    static int GetKpiLibType(int kpiType);
    static int GetKpiSize();
};
