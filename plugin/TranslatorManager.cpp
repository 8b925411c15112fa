#include "plugin/TranslatorManager.h"

#include <android/log.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/MonitorLogRule.h"
#include "catalogue/Catalogue.h"
#include "plugin/MdmiKpiMap.h"
#include "snmp/TrapEncoding.h"
#include "translators/common/Translator.h"

namespace {

const char kTag[] = "MDMI-TranslatorManager";

// The trap message: a 12-byte length and time header, then the trap PDU.
constexpr size_t kTrapHeaderSize = 12;
constexpr unsigned char kTrapPduTag = 0xA4, kOidTag = 0x06;

const int32_t kKpiRanges[] = {0, 0, 1, 1, 2, 52, 2, 42, 52, 3, 53, 252};

void PutBigEndian(unsigned char* out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out[i] = static_cast<unsigned char>(value & 0xFF);
        value >>= 8;
    }
}

}  // namespace

TranslatorManager::TranslatorManager() : TranslatorManagerBase(kTag, catalogue::kKpiCount) {
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "Constructor()");
    for (const catalogue::RegistryRow& entry : catalogue::kRegistry) {
        mdmi::TranslatorFactory factory = mdmi::FindTranslatorFactory(entry.kpiType);
        if (factory == nullptr) {
            // This build carries no translator for the KPI: its slot stays empty.
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "No translator built for %s", entry.name);
            continue;
        }
        BaseTranslator* t = factory(entry.flag);
        t->setEnabled(1);
        t->setKpiName(entry.name);
        t->setKpiType(entry.kpiType);
        {
            // First run with no input current: the translator makes each of its checks once.
            KpiObj probe;
            t->beginTranslation();
            t->TranslateEx(probe);
            t->CreateDumpFile();
        }
        setTranslator(entry.kpiType, t);
        ObjId* oid = getObjId(entry.kpiType);
        t->setObjId(oid);
        t->setAsnDescriptor(getAsnTypeDescriptor(entry.kpiType));
        __android_log_print(ANDROID_LOG_INFO, "Ostrel-TranslatorUtils", "New %s Translator(%s), type=%d, oid=%s",
                            "MDMI", entry.name, entry.kpiType, oid == nullptr ? "" : oid->text);
    }
    initialize();
}

TranslatorManager::~TranslatorManager() = default;

int TranslatorManager::getKpiGroupId(int kpiType) {
    int group = MdmiKpiMap::GetKpiLibType(kpiType);
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "getKpiGroupId(%d) = %d", kpiType, group);
    return group;
}

ObjId* TranslatorManager::getObjId(int kpiType) {
    if (!MdmiKpiMap::isValidKpiType(kpiType)) {
        __android_log_print(ANDROID_LOG_ERROR, kTag, "getObjId() with invalid objType=%d", kpiType);
        return nullptr;
    }
    return &MdmiKpiMap::sKpiMap.at(kpiType).objId;
}

asn_TYPE_descriptor_t* TranslatorManager::getAsnTypeDescriptor(int kpiType) {
    if (!MdmiKpiMap::isValidKpiType(kpiType)) {
        __android_log_print(ANDROID_LOG_ERROR, kTag, "getAsnTypeDescriptor() with invalid kpiType=%d", kpiType);
        return nullptr;
    }
    return MdmiKpiMap::sKpiMap.at(kpiType).asnDescriptor;
}

void TranslatorManager::setupTranslatorConfig() {
    setTranslatorConfig(new TranslatorConfig("v2.8.2", getKpiSize(), 11, 1420070400000000UL, kKpiRanges,
                                             sizeof kKpiRanges / sizeof kKpiRanges[0], 0));
}

int TranslatorManager::translateKpi(int kpiType, unsigned long id, unsigned char index, unsigned long& time,
                                    KPI_SOURCE_TYPE source, KpiObj& kpiObj, unsigned long length,
                                    const void* data, const void* context) {
    int result = TranslatorManagerBase::translateKpi(kpiType, id, index, time, source, kpiObj, length, data, context);
    if (result != 1) return result;
    BaseTranslator* t = getTranslator(kpiType);
    return makeMdmiTrapMessage(kpiType, index, time, t == nullptr ? nullptr : t->objId(), kpiObj);
}

int TranslatorManager::queryKpi(bool isPeriodicReport, unsigned long& time, int kpiType, unsigned char index,
                                KpiObj& kpiObj, const void* context) {
    if (index == 127) index = 0;
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "[%u]queryKpi() with kpiType=%d, isPeriodicReport=%d", index,
                        kpiType, isPeriodicReport ? 1 : 0);
    int result = TranslatorManagerBase::queryKpi(isPeriodicReport, time, kpiType, index, kpiObj, context);
    if (result != 1) return result;
    if (!isPeriodicReport) {
        __android_log_print(ANDROID_LOG_ERROR, kTag, "Not support query mode.");
        return 2;
    }
    BaseTranslator* t = getTranslator(kpiType);
    return makeMdmiTrapMessage(kpiType, index, time, t == nullptr ? nullptr : t->objId(), kpiObj);
}

int TranslatorManager::makeMdmiTrapMessage(int kpiType, unsigned char index, unsigned long time, ObjId* oid,
                                           KpiObj& kpiObj) {
    // One look at the log's priority per message, by liblog's own rule: below it neither line is formatted
    // nor handed to the log, and the verbose dump is only ever written where debug lines are.
    const bool debugLines = __android_log_is_loggable(ANDROID_LOG_DEBUG, kTag, ANDROID_LOG_VERBOSE);
    if (debugLines) __android_log_print(ANDROID_LOG_DEBUG, kTag, "[%u]makeMdmiTrapMessage() kpiType=%d", index, kpiType);
    const size_t n = kpiObj.ByteCount();
    // The binding: OID tag, length and bytes, then the value bytes as they stand. An OID of fewer than two
    // components cannot be encoded, and a binding without an OID carries no value either.
    const bool hasOid = oid != nullptr && oid->count >= 2;
    const size_t oidBytes = hasOid ? oid->count - 1 : 0;
    const size_t value = hasOid ? n : 0;
    const uint32_t binding = static_cast<uint32_t>(hasOid ? 2 + oidBytes + value : 0);
    const size_t pduHeader = 1 + snmp::LengthFieldSize(binding);
    const size_t prefix = kTrapHeaderSize + pduHeader + (hasOid ? 2 + oidBytes : 0);
    // Written in place in front of the value bytes: one buffer of the final size, no intermediate copies.
    unsigned char* message = kpiObj.Reframe(prefix, value);
    if (message == nullptr) {
        MDM_LOGE("Null mdmi_pdu_buffer!");
        return 3;
    }
    const size_t total = prefix + value;
    PutBigEndian(message, static_cast<uint64_t>(total), 4);
    PutBigEndian(message + 4, (static_cast<uint64_t>(time) / 1000) & 0x00FFFFFFFFFFFFFFULL, 8);
    unsigned char* p = message + kTrapHeaderSize;
    *p++ = kTrapPduTag;
    p = snmp::WriteLengthField(p, binding);
    if (hasOid) {
        *p++ = kOidTag;
        *p++ = static_cast<unsigned char>(oidBytes);
        snmp::WriteOidBytes(p, oid->components, oid->count);
    }
    if (debugLines) printBuf("Traps", kpiType, message, total);
    return 1;
}
