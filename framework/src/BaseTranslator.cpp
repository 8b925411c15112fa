/*
 * Answers a translator's questions about the one input that is current for all translators. With
 * no input set, the Check methods only collect what the translator asks for; with one set, they
 * compare it with the request and mark a match that stays until beginTranslation. The getters read
 * the same shared input and give null or 0 when it is absent or of another kind, but they don't
 * test whether a check succeeded. The pointers they return are borrowed, so they must not be kept
 * past the translation.
 */
#include "BaseTranslator.h"

#include <sys/system_properties.h>

#include <algorithm>
#include <cstring>

#include "EmMessage.h"
#include "base/RecordReader.h"
#include "mdmi_platform/export.h"

// Not owned here. Null has a meaning of its own: it switches the Check methods from comparing to
// recording.
MDMI_EXPORT const TranslatorInput* BaseTranslator::s_current = nullptr;

MDMI_EXPORT BaseTranslator::BaseTranslator(bool flag) : m_flag(flag) {}
MDMI_EXPORT BaseTranslator::~BaseTranslator() = default;

// Returns 0 and leaves kpiObj untouched until something has been stored. The flag, not the cache
// size, decides, so a stored empty value still answers 1.
MDMI_EXPORT int BaseTranslator::Query(KpiObj& kpiObj) {
    if (!m_hasCache) return 0;
    m_matched = true;
    kpiObj.SetByteArray(m_cache.data(), m_cache.size());
    return 1;
}


// A check repeated with equal arguments leaves one entry, and entries keep the order in which they
// were first asked for.
void BaseTranslator::record(const TrapTableEntry& entry) {
    if (std::find(m_trapTable.begin(), m_trapTable.end(), entry) == m_trapTable.end()) m_trapTable.push_back(entry);
}

MDMI_EXPORT int BaseTranslator::CheckICD(TRAP_TYPE type, uint32_t id) {
    const TranslatorInput* in = s_current;
    if (in == nullptr) {
        record({KPI_SOURCE_ICD, type, id, std::string()});
        return 0;
    }
    if (in->source != KPI_SOURCE_ICD || !in->icdValid) return 0;
    const bool wantRecord = type == TRAP_TYPE_ICD_RECORD;
    // The type needs its own test: TRAP_TYPE_OTA, for example, makes wantRecord false and would
    // otherwise match an event with the same id.
    if ((type != TRAP_TYPE_ICD_RECORD && type != TRAP_TYPE_ICD_EVENT) || in->icd.isRecord != wantRecord ||
        in->icd.id != id)
        return 0;
    m_matched = true;
    return 1;
}

MDMI_EXPORT int BaseTranslator::CheckEmMsg(const char* name) {
    const TranslatorInput* in = s_current;
    if (in == nullptr) {
        // A std::string can't be built from a null pointer, so a null name is recorded as an empty
        // one.
        record({KPI_SOURCE_EM, TRAP_TYPE_NONE, 0, name == nullptr ? "" : name});
        return 0;
    }
    if (in->source != KPI_SOURCE_EM || in->em == nullptr || name == nullptr) return 0;
    const char* current = in->em->name();
    if (current == nullptr || std::strcmp(current, name) != 0) return 0;
    m_matched = true;
    return 1;
}

MDMI_EXPORT int BaseTranslator::CheckMsg(KPI_SOURCE_TYPE source, uint32_t id) {
    const TranslatorInput* in = s_current;
    if (in == nullptr) {
        record({source, TRAP_TYPE_NONE, id, std::string()});
        return 0;
    }
    // Recording accepts whichever source is passed, but only plug-in and AP inputs can match here;
    // ICD and EM have their own checks.
    if ((source != KPI_SOURCE_PLUGIN && source != KPI_SOURCE_AP) || in->source != source || in->id != id) return 0;
    m_matched = true;
    return 1;
}

MDMI_EXPORT const IcdFrameView* BaseTranslator::CheckICDFrame(TRAP_TYPE type, uint32_t id) {
    // In the recording run CheckICD returns 0, so s_current is not dereferenced while null.
    return (CheckICD(type, id) & 1) ? &s_current->icd : nullptr;
}
MDMI_EXPORT const uint8_t* BaseTranslator::GetICDMsgPtr() const {
    return s_current != nullptr && s_current->icdValid ? s_current->icd.body : nullptr;
}
MDMI_EXPORT uint32_t BaseTranslator::GetICDMsgLength() const {
    return s_current != nullptr && s_current->icdValid ? static_cast<uint32_t>(s_current->icd.bodyLength) : 0;
}
MDMI_EXPORT uint8_t BaseTranslator::GetICDVersion() const {
    return s_current != nullptr && s_current->icdValid ? s_current->icd.version : 0;
}
MDMI_EXPORT uint16_t BaseTranslator::GetICDFrameNumber() const {
    return s_current != nullptr && s_current->icdValid ? s_current->icd.frameNumber : 0;
}
MDMI_EXPORT uint64_t BaseTranslator::GetICDTimestamp() const {
    return s_current != nullptr && s_current->icdValid ? s_current->icd.timestamp : 0;
}

MDMI_EXPORT const uint8_t* BaseTranslator::GetTranslateData() const {
    return s_current != nullptr && s_current->source == KPI_SOURCE_AP ? s_current->data : nullptr;
}
MDMI_EXPORT int BaseTranslator::GetTranslateDataVersion() const {
    const uint8_t* d = GetTranslateData();
    if (d == nullptr) return 0;
    // A non-null record implies that s_current is set. Bytes 02 00 00 00 give 2.
    return static_cast<int>(RecordReader(d, s_current->length).u32(0));  // 0 when shorter than 4 bytes
}
MDMI_EXPORT uint32_t BaseTranslator::GetTranslateDataLength() const {
    return GetTranslateData() != nullptr ? static_cast<uint32_t>(s_current->length) : 0;
}

MDMI_EXPORT const uint8_t* BaseTranslator::GetRawData(uint32_t& length) const {
    length = 0;
    const TranslatorInput* in = s_current;
    if (in == nullptr) return nullptr;
    switch (in->source) {
        case KPI_SOURCE_AP:
            length = static_cast<uint32_t>(in->length);
            return in->length > 0 ? in->data : nullptr;
        case KPI_SOURCE_ICD:
            length = GetICDMsgLength();
            return GetICDMsgPtr();
        case KPI_SOURCE_EM: {
            if (in->em == nullptr) return nullptr;
            size_t n = 0;
            const uint8_t* raw = in->em->raw(n);
            // Pointer and length are kept in step: a null buffer reports length 0.
            length = raw == nullptr ? 0 : static_cast<uint32_t>(n);
            return raw;
        }
        default:
            return nullptr;
    }
}

MDMI_EXPORT uint8_t BaseTranslator::GetEventSimId() const {
    if (s_current == nullptr) return 0;
    // An EM message's own SIM index takes precedence over the simId of the input.
    if (s_current->source == KPI_SOURCE_EM && s_current->em != nullptr)
        return static_cast<uint8_t>(s_current->em->simIndex());
    return s_current->simId;
}

MDMI_EXPORT const EmMessage* BaseTranslator::GetEmMessage() const {
    return s_current != nullptr && s_current->source == KPI_SOURCE_EM ? s_current->em : nullptr;
}

MDMI_EXPORT int32_t BaseTranslator::GET_INT_(const char* path, bool) const {
    const EmMessage* em = GetEmMessage();
    int64_t value = 0;
    if (em == nullptr || path == nullptr || !em->getInt(path, value)) return 0;
    // Keeps the low 32 bits, so a field holding 4294967295 comes back as -1.
    return static_cast<int32_t>(value);
}

MDMI_EXPORT const uint8_t* BaseTranslator::GetFieldBuf(const char* path, uint32_t maximum, uint32_t& length) const {
    length = 0;
    const EmMessage* em = GetEmMessage();
    if (em == nullptr || path == nullptr) return nullptr;
    size_t n = 0;
    const uint8_t* buf = em->getBuf(path, maximum, n);
    if (buf == nullptr) return nullptr;
    // Bounds the length even if the view reports more than it was asked for: n = 40 with maximum
    // 16 gives 16.
    length = static_cast<uint32_t>(std::min<size_t>(n, maximum));
    return buf;
}

// Only sets a mark; the translator keeps running and has to return by itself.
MDMI_EXPORT void BaseTranslator::SkipTranslate() { m_skipped = true; }

MDMI_EXPORT bool BaseTranslator::isUserLoad() const {
    // Zero-filled, so an unset property compares as an empty string and gives false; "userdebug"
    // is false too.
    char value[PROP_VALUE_MAX] = {};
    __system_property_get("ro.build.type", value);
    return std::strcmp(value, "user") == 0;
}

// Dump files are a device diagnostic; nothing is written here.
MDMI_EXPORT void BaseTranslator::CreateDumpFile() {}

MDMI_EXPORT void BaseTranslator::StoreKpiObjCache(KpiObj& kpiObj, uint8_t slot) {
    size_t n = 0;
    const uint8_t* bytes = kpiObj.GetByteArray(n);
    // Copies the bytes, so the cache outlives kpiObj. There is one cache per translator: a store
    // with another slot number replaces the previous value, since the slot is merely remembered.
    m_cache.assign(bytes, bytes + n);
    m_hasCache = true;
    m_roamingCacheSlot = slot;
}
