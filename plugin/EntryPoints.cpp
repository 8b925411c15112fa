/*
 * Gives a host a C interface to the plug-in's manager: initialize builds the one
 * TranslatorManager, the other extern C functions reach it through g_manager, and finalize
 * destroys it. Without a manager a forwarding call does nothing or returns a fixed fallback.
 * g_manager is read and written without a lock, so the host must not run initialize or finalize
 * while another entry point is active.
 */
#include "plugin/EntryPoints.h"

#include <exception>

#include "plugin/TranslatorManager.h"

extern "C" {

MDMI_EXPORT TranslatorManager* g_manager = nullptr;

MDMI_EXPORT int initialize() {
    // A second initialize replaces the manager rather than losing the first one.
    delete g_manager;
    // If the constructor throws, g_manager must already be null; otherwise later calls and the
    // next delete would use the destroyed manager.
    g_manager = nullptr;
    try {
        g_manager = new TranslatorManager();
    } catch (const std::exception&) {
        return 3;
    }
    return 0;
}

MDMI_EXPORT int finalize() {
    if (g_manager != nullptr) {
        delete g_manager;
        // Nulled so that a second finalize does nothing and later calls take their fallback.
        g_manager = nullptr;
    }
    return 0;
}

MDMI_EXPORT TranslatorConfig* getTranslatorConfig() {
    return g_manager == nullptr ? nullptr : g_manager->getTranslatorConfig();
}

MDMI_EXPORT int getKpiTypeMapByOid(const ObjId& prefix, std::map<int, ObjId*>& map) {
    return g_manager == nullptr ? 255 : g_manager->getKpiTypeMapByOid(prefix, map);
}

MDMI_EXPORT int getKpiGroupId(int kpiType) { return g_manager == nullptr ? 255 : g_manager->getKpiGroupId(kpiType); }

MDMI_EXPORT const TrapTable* getTrapTableByKpi(int kpiType) {
    return g_manager == nullptr ? nullptr : g_manager->getTrapTableByKpi(kpiType);
}

MDMI_EXPORT int translateKpi(int kpiType, unsigned long id, unsigned char index, unsigned long time,
                             KPI_SOURCE_TYPE source, KpiObj& kpiObj, unsigned long length, const void* data,
                             const void* context) {
    if (g_manager == nullptr) return 0;
    unsigned long t = time;
    try {
        return g_manager->translateKpi(kpiType, id, index, t, source, kpiObj, length, data, context);
    } catch (const std::exception&) {
        return 3;  // out of memory: nothing escapes to the host
    }
}

MDMI_EXPORT int queryKpi(bool isPeriodicReport, unsigned long time, int kpiType, unsigned char index,
                         KpiObj& kpiObj, const void* context) {
    if (g_manager == nullptr) return 0;
    unsigned long t = time;
    const bool periodic = (static_cast<unsigned char>(isPeriodicReport) & 1) != 0;
    try {
        return g_manager->queryKpi(periodic, t, kpiType, index, kpiObj, context);
    } catch (const std::exception&) {
        return 3;
    }
}

MDMI_EXPORT int setPacketPayloadSize(const ObjId& oid, unsigned int size) {
    return g_manager == nullptr ? 3 : g_manager->setPacketPayloadSize(oid, size);
}

MDMI_EXPORT int setPacketPayloadType(const ObjId& oid, OTA_PACKET_TYPE type) {
    return g_manager == nullptr ? 3 : g_manager->setPacketPayloadType(oid, type);
}

MDMI_EXPORT void setModemBaseTime(unsigned int modem, unsigned long baseTime) {
    // A base time set before initialize is dropped, not kept for the manager built later.
    if (g_manager != nullptr) g_manager->setModemBaseTime(modem, baseTime);
}

}  // extern "C"

// Needs no manager and does nothing; it reports 0 even before initialize.
MDMI_EXPORT int enforceUserLoad() { return 0; }
