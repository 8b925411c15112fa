// The plug-in's exported entry points, and the function types a host resolves them to with dlsym.
#pragma once

#include <map>

#include "KpiObj.h"
#include "KpiSource.h"
#include "ObjId.h"
#include "TranslatorConfig.h"
#include "TrapTable.h"
#include "mdmi_platform/export.h"

// A forward declaration is enough, since only a pointer to the manager appears here.
class TranslatorManager;

extern "C" {
MDMI_EXPORT extern TranslatorManager* g_manager;

// Returns 0, or 3 when building the manager throws. Call it before the others. A signature changed
// here must change in mdmi_entry too: a host casts the dlsym result, so the compiler sees no
// mismatch.
MDMI_EXPORT int initialize();
MDMI_EXPORT int finalize();
MDMI_EXPORT TranslatorConfig* getTranslatorConfig();
// Without a manager this and getKpiGroupId return 255, the packet setters 3, and the pointer
// getters null.
MDMI_EXPORT int getKpiTypeMapByOid(const ObjId& prefix, std::map<int, ObjId*>& map);
MDMI_EXPORT int getKpiGroupId(int kpiType);
MDMI_EXPORT const TrapTable* getTrapTableByKpi(int kpiType);
// Returns 0 without a manager and 3 on a std::exception; otherwise the manager's result is passed
// on.
MDMI_EXPORT int translateKpi(int kpiType, unsigned long id, unsigned char index, unsigned long time,
                             KPI_SOURCE_TYPE source, KpiObj& kpiObj, unsigned long length, const void* data,
                             const void* context);
// Here time comes before kpiType, the reverse of translateKpi; both are integers, so swapped
// arguments still compile.
MDMI_EXPORT int queryKpi(bool isPeriodicReport, unsigned long time, int kpiType, unsigned char index,
                         KpiObj& kpiObj, const void* context);
MDMI_EXPORT int setPacketPayloadSize(const ObjId& oid, unsigned int size);
MDMI_EXPORT int setPacketPayloadType(const ObjId& oid, OTA_PACKET_TYPE type);
MDMI_EXPORT void setModemBaseTime(unsigned int modem, unsigned long baseTime);
}

// Exported with C++ linkage (_Z15enforceUserLoadv).
MDMI_EXPORT int enforceUserLoad();

namespace mdmi_entry {
using InitializeFn = int (*)();
using FinalizeFn = int (*)();
using GetTranslatorConfigFn = TranslatorConfig* (*)();
using GetKpiTypeMapByOidFn = int (*)(const ObjId&, std::map<int, ObjId*>&);
using GetKpiGroupIdFn = int (*)(int);
using GetTrapTableByKpiFn = const TrapTable* (*)(int);
using TranslateKpiFn = int (*)(int, unsigned long, unsigned char, unsigned long, KPI_SOURCE_TYPE, KpiObj&,
                               unsigned long, const void*, const void*);
using QueryKpiFn = int (*)(bool, unsigned long, int, unsigned char, KpiObj&, const void*);
using SetPacketPayloadSizeFn = int (*)(const ObjId&, unsigned int);
using SetPacketPayloadTypeFn = int (*)(const ObjId&, OTA_PACKET_TYPE);
using SetModemBaseTimeFn = void (*)(unsigned int, unsigned long);
using EnforceUserLoadFn = int (*)();
}  // namespace mdmi_entry
