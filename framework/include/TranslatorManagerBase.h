// The host framework's translator table: it makes each input current and runs the KPI's translator.
#pragma once

#include "mdmi_platform/export.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "BaseTranslator.h"
#include "KpiObj.h"
#include "KpiSource.h"
#include "ObjId.h"
#include "TranslatorConfig.h"
#include "TrapTable.h"

// Results of translateKpi and queryKpi.
enum TRANSLATE_RESULT : int {
    TRANSLATE_NOT_MINE = 0,   // not the translator's input, or the slot is empty
    TRANSLATE_VALUE = 1,      // a value was produced
    TRANSLATE_NOTHING = 2,    // the translator's input, but it yielded nothing
    TRANSLATE_ERROR = 3,
};

class MDMI_EXPORT TranslatorManagerBase {
public:
    TranslatorManagerBase(const char* tag, int kpiCount);
    virtual ~TranslatorManagerBase();
    TranslatorManagerBase(const TranslatorManagerBase&) = delete;
    TranslatorManagerBase& operator=(const TranslatorManagerBase&) = delete;

    // id: AP message id or plug-in value id; length/data: the AP record, the ICD frame, or (EM) an
    // EmMessage*; context: a TranslateContext* or null. A time of 0 is filled in.
    virtual int translateKpi(int kpiType, unsigned long id, unsigned char index, unsigned long& time,
                             KPI_SOURCE_TYPE source, KpiObj& kpiObj, unsigned long length, const void* data,
                             const void* context);
    virtual int queryKpi(bool isPeriodicReport, unsigned long& time, int kpiType, unsigned char index,
                         KpiObj& kpiObj, const void* context);
    virtual int getKpiGroupId(int kpiType);
    virtual void setupTranslatorConfig();
    virtual ObjId* getObjId(int kpiType);

    void initialize();
    int getKpiSize() const { return m_kpiCount; }
    const TrapTable* getTrapTableByKpi(int kpiType) const;
    int getKpiTypeMapByOid(const ObjId& prefix, std::map<int, ObjId*>& map);
    TranslatorConfig* getTranslatorConfig() const { return m_config.get(); }
    void setTranslatorConfig(TranslatorConfig* config) { m_config.reset(config); }
    int setPacketPayloadSize(const ObjId& oid, unsigned int size);
    int setPacketPayloadType(const ObjId& oid, OTA_PACKET_TYPE type);
    void setModemBaseTime(unsigned int modem, unsigned long baseTime);
    void printBuf(const char* title, int kpiType, const void* bytes, size_t length) const;

    BaseTranslator* getTranslator(int kpiType) const {
        return kpiType < 0 || kpiType >= m_kpiCount ? nullptr : m_table[static_cast<size_t>(kpiType)];
    }

protected:
    // Stores a translator in its slot; the table owns it from then on.
    void setTranslator(int kpiType, BaseTranslator* translator);
    const char* m_tag;

private:
    int run(BaseTranslator* t, KpiObj& kpiObj, bool query);
    BaseTranslator* findByOid(const ObjId& oid) const;

    int m_kpiCount;
    std::vector<BaseTranslator*> m_table;
    std::unique_ptr<TranslatorConfig> m_config;
    unsigned long m_modemBaseTime = 0;
    // The input of the translation under way, kept between calls so that it is not built afresh for each.
    TranslatorInput m_input;
};
