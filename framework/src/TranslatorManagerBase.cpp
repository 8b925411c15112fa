/*
 * Routes each KPI request to the translator registered for its type and turns the outcome into a
 * result code. Translators sit in a table indexed by KPI type, which owns them. A translation
 * fills a TranslatorInput, publishes it as the current input for the length of the call, and lets
 * run() judge the result from the translator's flags and the value's generation. Payload settings
 * are addressed by OID instead, through a search of the same table.
 */
#include "TranslatorManagerBase.h"

#include <android/log.h>

#include <string>

#include "EmMessage.h"
#include "IcdFrameReader.h"
#include "base/HexText.h"
#include "mdmi_platform/export.h"
#include "mdmi_platform/wall_clock.h"

namespace {

// The platform's one wall clock (a replay sets it to the input's time).
unsigned long WallClockMicros() { return static_cast<unsigned long>(mdmi_platform::WallClockMicros()); }

// Equal counts are required, so an OID never equals its own prefix. The bound of 10 matches the
// number of components ObjId parses.
bool SameOid(const ObjId& a, const ObjId& b) {
    if (a.count != b.count) return false;
    for (uint32_t i = 0; i < a.count && i < 10; ++i)
        if (a.components[i] != b.components[i]) return false;
    return true;
}

// 1.3.6 has the prefix 1.3, while 1.3 does not have the prefix 1.3.6. A prefix with count 0
// matches every OID.
bool HasPrefix(const ObjId& oid, const ObjId& prefix) {
    if (oid.count < prefix.count) return false;
    for (uint32_t i = 0; i < prefix.count && i < 10; ++i)
        if (oid.components[i] != prefix.components[i]) return false;
    return true;
}

// Clears the current input when a translation ends, however it ends.
struct CurrentInputScope {
    explicit CurrentInputScope(const TranslatorInput* in) { BaseTranslator::SetCurrentInput(in); }
    ~CurrentInputScope() { BaseTranslator::SetCurrentInput(nullptr); }
};

}  // namespace

// The table is sized from m_kpiCount, so that member must be declared before m_table. A negative
// count gives an empty table.
MDMI_EXPORT TranslatorManagerBase::TranslatorManagerBase(const char* tag, int kpiCount)
    : m_tag(tag), m_kpiCount(kpiCount < 0 ? 0 : kpiCount), m_table(static_cast<size_t>(m_kpiCount), nullptr) {}

MDMI_EXPORT TranslatorManagerBase::~TranslatorManagerBase() {
    for (BaseTranslator*& t : m_table) {
        delete t;
        t = nullptr;
    }
}

MDMI_EXPORT void TranslatorManagerBase::initialize() { setupTranslatorConfig(); }

MDMI_EXPORT void TranslatorManagerBase::setupTranslatorConfig() {}

MDMI_EXPORT int TranslatorManagerBase::getKpiGroupId(int) { return -1; }

MDMI_EXPORT ObjId* TranslatorManagerBase::getObjId(int kpiType) {
    BaseTranslator* t = getTranslator(kpiType);
    return t == nullptr ? nullptr : t->objId();
}

// Takes ownership in every case: a translator for a type out of range is deleted at once, so the
// caller must not use it afterwards. A translator already in the slot is deleted before the new
// one replaces it.
MDMI_EXPORT void TranslatorManagerBase::setTranslator(int kpiType, BaseTranslator* translator) {
    if (kpiType < 0 || kpiType >= m_kpiCount) {
        delete translator;
        return;
    }
    delete m_table[static_cast<size_t>(kpiType)];
    m_table[static_cast<size_t>(kpiType)] = translator;
}

int TranslatorManagerBase::run(BaseTranslator* t, KpiObj& kpiObj, bool query) {
    t->beginTranslation();
    // Drops an encode failure left over from earlier work, so that the one taken after the call
    // belongs to this translation.
    AsnEncoder::TakeFailure();
    const uint64_t before = kpiObj.Generation();
    if (query)
        t->Query(kpiObj);
    else
        t->TranslateEx(kpiObj);
    const bool encodeFailed = AsnEncoder::TakeFailure();
    // The order decides the result: a skip wins over a missing match, and both win over anything
    // stored in the value.
    if (t->skipped()) return TRANSLATE_NOTHING;
    if (!t->matched()) return TRANSLATE_NOT_MINE;
    if (!t->m_result) return TRANSLATE_NOTHING;
    // Tested for inequality only, because one store can raise the generation more than once. A
    // stored value also outranks an encode failure.
    if (kpiObj.Generation() != before) return TRANSLATE_VALUE;
    // A value that would not encode is an error; a translator that stops on an unsupported version
    // stores nothing and tells the base nothing.
    return encodeFailed ? TRANSLATE_ERROR : TRANSLATE_NOT_MINE;
}

MDMI_EXPORT int TranslatorManagerBase::translateKpi(int kpiType, unsigned long id, unsigned char,
                                                    unsigned long& time, KPI_SOURCE_TYPE source, KpiObj& kpiObj,
                                                    unsigned long length, const void* data,
                                                    const void* context) {
    BaseTranslator* t = getTranslator(kpiType);
    if (t == nullptr) return TRANSLATE_NOT_MINE;

    // The input is set member by member, each one the source reads: the ICD view is read only when valid,
    // so it is not cleared for the other sources.
    TranslatorInput& in = m_input;
    in.source = source;
    in.id = id;
    in.data = nullptr;
    in.length = 0;
    in.icdValid = false;
    in.em = nullptr;
    in.simId = context == nullptr ? 0 : static_cast<const TranslateContext*>(context)->simId;
    switch (source) {
        case KPI_SOURCE_EM:
            in.em = static_cast<const EmMessage*>(data);
            if (in.em == nullptr) return TRANSLATE_ERROR;
            break;
        case KPI_SOURCE_ICD:
            in.data = static_cast<const uint8_t*>(data);
            // Null data counts as length 0 whatever the caller passed. For ICD the frame is then
            // invalid, yet the translator still runs and sees icdValid false.
            in.length = data == nullptr ? 0 : length;
            in.icdValid = ReadIcdFrame(in.data, in.length, in.icd);
            break;
        case KPI_SOURCE_AP:
        case KPI_SOURCE_PLUGIN:
            in.data = static_cast<const uint8_t*>(data);
            in.length = data == nullptr ? 0 : length;
            break;
        default:
            return TRANSLATE_ERROR;
    }
    // A time of 0 asks for one to be filled in; any other value is kept. A valid ICD frame gives
    // modem base plus its own timestamp, so base 1000 and timestamp 250 give 1250. The caller gets
    // this time even when nothing is translated.
    if (time == 0) time = source == KPI_SOURCE_ICD && in.icdValid ? m_modemBaseTime + in.icd.timestamp : WallClockMicros();

    CurrentInputScope scope(&in);
    return run(t, kpiObj, false);
}

MDMI_EXPORT int TranslatorManagerBase::queryKpi(bool, unsigned long& time, int kpiType, unsigned char,
                                                KpiObj& kpiObj, const void* context) {
    BaseTranslator* t = getTranslator(kpiType);
    if (t == nullptr) return TRANSLATE_NOT_MINE;
    // A query has no source data, so it uses a fresh local input and leaves m_input alone. The
    // scope below clears the pointer to it before it goes out of life.
    TranslatorInput in;
    in.source = KPI_SOURCE_PLUGIN;
    in.id = static_cast<unsigned long>(-1);  // matches no plug-in value check
    in.simId = context == nullptr ? 0 : static_cast<const TranslateContext*>(context)->simId;
    if (time == 0) time = WallClockMicros();
    CurrentInputScope scope(&in);
    return run(t, kpiObj, true);
}

MDMI_EXPORT const TrapTable* TranslatorManagerBase::getTrapTableByKpi(int kpiType) const {
    BaseTranslator* t = getTranslator(kpiType);
    return t == nullptr ? nullptr : &t->trapTable();
}

// Adds to the map without emptying it first, and returns 0 when at least one OID matched,
// otherwise 1. The map receives pointers to the OIDs, not copies.
MDMI_EXPORT int TranslatorManagerBase::getKpiTypeMapByOid(const ObjId& prefix, std::map<int, ObjId*>& map) {
    bool any = false;
    for (int k = 0; k < m_kpiCount; ++k) {
        ObjId* oid = getObjId(k);
        if (oid == nullptr || !HasPrefix(*oid, prefix)) continue;
        map[k] = oid;
        any = true;
    }
    return any ? 0 : 1;
}

// When two translators share an OID, the one with the lowest KPI type is found and the other is
// not reached.
BaseTranslator* TranslatorManagerBase::findByOid(const ObjId& oid) const {
    for (BaseTranslator* t : m_table)
        if (t != nullptr && t->objId() != nullptr && SameOid(*t->objId(), oid)) return t;
    return nullptr;
}

MDMI_EXPORT int TranslatorManagerBase::setPacketPayloadSize(const ObjId& oid, unsigned int size) {
    BaseTranslator* t = findByOid(oid);
    if (t == nullptr) return 1;
    t->m_packetPayloadSize = static_cast<int32_t>(size);
    return 0;
}

MDMI_EXPORT int TranslatorManagerBase::setPacketPayloadType(const ObjId& oid, OTA_PACKET_TYPE type) {
    BaseTranslator* t = findByOid(oid);
    if (t == nullptr) return 1;
    t->m_packetPayloadType = type;
    return 0;
}

// Affects only later ICD translations that arrive with time 0; the first argument is ignored.
MDMI_EXPORT void TranslatorManagerBase::setModemBaseTime(unsigned int, unsigned long baseTime) {
    m_modemBaseTime = baseTime;
}

MDMI_EXPORT void TranslatorManagerBase::printBuf(const char* title, int kpiType, const void* bytes,
                                                 size_t length) const {
    // Checked first so that the hex text is not built when verbose logging is off for this tag.
    if (!__android_log_is_loggable(ANDROID_LOG_VERBOSE, m_tag, ANDROID_LOG_DEFAULT)) return;
    const std::string hex = mdmi_base::HexText(static_cast<const uint8_t*>(bytes), length, ' ');
    __android_log_print(ANDROID_LOG_VERBOSE, m_tag, "%s kpiType=%d len=%zu: %s", title == nullptr ? "" : title,
                        kpiType, length, hex.c_str());
}
