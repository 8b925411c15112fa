// Base of every translator: the services through which a translator sees the current input, and the
// members the manager sets.
#pragma once

#include "mdmi_platform/export.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "AsnEncoder.h"
#include "IcdFrame.h"
#include "KpiObj.h"
#include "KpiSource.h"
#include "ObjId.h"
#include "TrapTable.h"

class EmMessage;

// The input the framework makes current for one translation.
struct TranslatorInput {
    KPI_SOURCE_TYPE source = KPI_SOURCE_PLUGIN;
    unsigned long id = 0;            // AP message id or plug-in value id
    const uint8_t* data = nullptr;   // AP record or ICD frame
    size_t length = 0;
    IcdFrameView icd;                // parsed when source is ICD; read only when icdValid
    bool icdValid = false;
    const EmMessage* em = nullptr;   // when source is EM
    uint8_t simId = 0;
};

class MDMI_EXPORT BaseTranslator {
public:
    explicit BaseTranslator(bool flag);
    virtual ~BaseTranslator();
    virtual void TranslateEx(KpiObj& kpiObj) = 0;
    // The default answers with the bytes kept by StoreKpiObjCache, when there are any.
    virtual int Query(KpiObj& kpiObj);

    BaseTranslator(const BaseTranslator&) = delete;
    BaseTranslator& operator=(const BaseTranslator&) = delete;

    // --- Input checks: bit 0 of the result is set when the current input is the one asked for. With no
    // input current (the first run) each check is recorded in the translator's trap table.
    int CheckICD(TRAP_TYPE type, uint32_t id);
    int CheckEmMsg(const char* name);
    int CheckMsg(KPI_SOURCE_TYPE source, uint32_t id);

    // --- ICD input.
    const uint8_t* GetICDMsgPtr() const;       // the body, or null when there is none
    uint32_t GetICDMsgLength() const;          // the body bytes actually delivered
    uint8_t GetICDVersion() const;
    uint16_t GetICDFrameNumber() const;
    uint64_t GetICDTimestamp() const;
    // CheckICD and, when the current input is the one asked for, its parsed frame in the same call (null
    // when it is not).
    const IcdFrameView* CheckICDFrame(TRAP_TYPE type, uint32_t id);

    // --- AP-side input.
    const uint8_t* GetTranslateData() const;
    int GetTranslateDataVersion() const;       // the little-endian 32-bit value at offset 0 (0 if shorter)
    uint32_t GetTranslateDataLength() const;
    // AP: the record; EM: the raw message; ICD: the body. Null when there is none.
    const uint8_t* GetRawData(uint32_t& length) const;
    uint8_t GetEventSimId() const;

    // --- EM input.
    int32_t GET_INT_(const char* path, bool logMissing) const;  // 0 when the field is absent
    const uint8_t* GetFieldBuf(const char* path, uint32_t maximum, uint32_t& length) const;
    const EmMessage* GetEmMessage() const;

    // The input is this translator's but yields no value.
    void SkipTranslate();
    bool isUserLoad() const;
    void CreateDumpFile();
    void StoreKpiObjCache(KpiObj& kpiObj, uint8_t slot);

    // --- Members the manager sets.
    void setAsnDescriptor(const asn_TYPE_descriptor_t* d) { m_asnDescriptor = d; }
    void setKpiType(int kpiType) { m_kpiType = kpiType; }
    void setKpiName(const char* name) { m_kpiName = name == nullptr ? "" : name; }
    void setObjId(ObjId* oid) { m_objId = oid; }
    void setEnabled(uint8_t value) { m_enabled = value; }
    const asn_TYPE_descriptor_t* asnDescriptor() const { return m_asnDescriptor; }
    int kpiType() const { return m_kpiType; }
    const std::string& kpiName() const { return m_kpiName; }
    ObjId* objId() const { return m_objId; }
    bool constructedWithFlag() const { return m_flag; }
    const TrapTable& trapTable() const { return m_trapTable; }

    // --- State the framework keeps per translation (used by TranslatorManagerBase).
    static void SetCurrentInput(const TranslatorInput* input) { s_current = input; }
    static const TranslatorInput* CurrentInput() { return s_current; }
    void beginTranslation() {
        m_result = true;
        m_matched = false;
        m_skipped = false;
    }
    bool matched() const { return m_matched; }
    bool skipped() const { return m_skipped; }

    // Result flag: cleared by a translator when an input of its own yields nothing.
    bool m_result = true;
    // Packet payload size limit (0 = none), set by setPacketPayloadSize for this KPI's OID.
    int32_t m_packetPayloadSize = 0;
    int32_t m_packetPayloadType = 0;
    // roamingIndicator's own: its report interval and the cache slot it stores its value in.
    int32_t m_roamingReportInterval = 0;
    uint8_t m_roamingCacheSlot = 0;

protected:
    const asn_TYPE_descriptor_t* m_asnDescriptor = nullptr;
    int m_kpiType = -1;
    std::string m_kpiName;
    ObjId* m_objId = nullptr;
    uint8_t m_enabled = 0;

private:
    void record(const TrapTableEntry& entry);

    // The host serialises translations, so one current input serves every translator.
    static const TranslatorInput* s_current;

    bool m_flag;
    bool m_matched = false;
    bool m_skipped = false;
    TrapTable m_trapTable;
    std::vector<uint8_t> m_cache;
    bool m_hasCache = false;
};
