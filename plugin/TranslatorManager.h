// The plug-in's translator manager: one translator per KPI, and the trap message around each value.
#pragma once

#include "KpiObj.h"
#include "ObjId.h"
#include "TranslatorManagerBase.h"
#include "asn_application.h"
#include "mdmi_platform/export.h"

class MDMI_EXPORT TranslatorManager : public TranslatorManagerBase {
public:
    TranslatorManager();
    ~TranslatorManager() override;

    int translateKpi(int kpiType, unsigned long id, unsigned char index, unsigned long& time,
                     KPI_SOURCE_TYPE source, KpiObj& kpiObj, unsigned long length, const void* data,
                     const void* context) override;
    int queryKpi(bool isPeriodicReport, unsigned long& time, int kpiType, unsigned char index, KpiObj& kpiObj,
                 const void* context) override;
    int getKpiGroupId(int kpiType) override;
    void setupTranslatorConfig() override;
    ObjId* getObjId(int kpiType) override;

    asn_TYPE_descriptor_t* getAsnTypeDescriptor(int kpiType);
    // 1 when the KpiObj now holds the trap message, 3 when building it failed.
    int makeMdmiTrapMessage(int kpiType, unsigned char index, unsigned long time, ObjId* oid, KpiObj& kpiObj);
    int makeMdmiQueryMessage(int, unsigned char, unsigned long, ObjId*, KpiObj&) { return 1; }
};
