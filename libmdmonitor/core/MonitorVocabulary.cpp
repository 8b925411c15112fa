/*
 * Turns trap types, payload formats and ICD categories into text and back, sorts ICD IDs into
 * categories, and wraps the system properties. The text lookups scan two constant tables, so a new
 * name needs only a new row and a larger table size. The property readers all go through
 * ReadProperty and so share one rule for the default value. Compile-time checks stop the build
 * when the framework's trap types and the monitor's drift apart. The one piece of state changed
 * here is the global debug level.
 */
#include "libmdmonitor/core/MonitorVocabulary.h"

#include <sys/system_properties.h>

#include <cstring>
#include <type_traits>

#include "framework/include/KpiSource.h"

// The translator framework names the same trap types at global scope (the translators pass 7 and 8 to
// CheckICD): the two enumerations must agree value for value, and in width.
namespace {

struct TrapTypePair {
    ::TRAP_TYPE framework;
    libmdmonitor::TRAP_TYPE monitor;
};

// Only the pairs listed are compared, so a trap type added to both enumerations needs a row here
// to be covered.
constexpr TrapTypePair kTrapTypePairs[] = {
    {::TRAP_TYPE_NONE, libmdmonitor::TRAP_TYPE_NONE},
    {::TRAP_TYPE_OTA, libmdmonitor::TRAP_TYPE_OTA},
    {::TRAP_TYPE_EM, libmdmonitor::TRAP_TYPE_EM},
    {::TRAP_TYPE_VOLTE, libmdmonitor::TRAP_TYPE_VOLTE},
    {::TRAP_TYPE_PSTIME, libmdmonitor::TRAP_TYPE_PSTIME},
    {::TRAP_TYPE_IP, libmdmonitor::TRAP_TYPE_IP},
    {::TRAP_TYPE_ICD_RECORD, libmdmonitor::TRAP_TYPE_ICD_RECORD},
    {::TRAP_TYPE_ICD_EVENT, libmdmonitor::TRAP_TYPE_ICD_EVENT},
};

// The two enumerations are different types, so both sides are converted to int before they are
// compared.
constexpr bool TrapTypesAgree() {
    for (const TrapTypePair& pair : kTrapTypePairs)
        if (static_cast<int>(pair.framework) != static_cast<int>(pair.monitor)) return false;
    return true;
}

// Equal values alone would not reveal a different underlying type, hence a check of its own.
static_assert(std::is_same_v<std::underlying_type_t<::TRAP_TYPE>, std::underlying_type_t<libmdmonitor::TRAP_TYPE>>,
              "the trap types of the framework and the monitor differ in width");
static_assert(TrapTypesAgree(), "a trap type of the framework and the monitor differs in value");

}  // namespace

namespace libmdmonitor {

// TRAP_TYPE_NONE has no row, so it has no text. The number of rows must equal
// TRAP_TYPE_TABLE_SIZE: a missing row would be zero-filled and hand strcmp a null text.
const TRAP_TYPE_ENTRY trapTypeTable[TRAP_TYPE_TABLE_SIZE] = {
    {TRAP_TYPE_OTA, "OTA"},          {TRAP_TYPE_EM, "EM"},
    {TRAP_TYPE_VOLTE, "VoLTE"},      {TRAP_TYPE_PSTIME, "PSTIME"},
    {TRAP_TYPE_IP, "IP"},            {TRAP_TYPE_ICD_RECORD, "ICD_RECORD"},
    {TRAP_TYPE_ICD_EVENT, "ICD_EVENT"},
};

const IP_DATA_PAYLOAD_FORMAT_ENTRY ipDataPayloadFormatTable[IP_DATA_PAYLOAD_FORMAT_TABLE_SIZE] = {
    {IP_DATA_PAYLOAD_FORMAT_DECRYPTED, "decrypted"},
    {IP_DATA_PAYLOAD_FORMAT_ENCRYPTED, "encrypted"},
};

// The match is exact and case-sensitive: "VoLTE" is found, "VOLTE" gives TRAP_TYPE_NONE, as does
// null.
TRAP_TYPE StrToTrapType(const char* text) {
    if (text == nullptr) return TRAP_TYPE_NONE;
    for (const TRAP_TYPE_ENTRY& row : trapTypeTable)
        if (std::strcmp(row.text, text) == 0) return row.type;
    return TRAP_TYPE_NONE;
}

const char* ToTrapStr(TRAP_TYPE type) {
    for (const TRAP_TYPE_ENTRY& row : trapTypeTable)
        if (row.type == type) return row.text;
    return nullptr;
}

// Null and unknown texts both give IP_DATA_PAYLOAD_FORMAT_UNKNOWN, which has no row and so cannot
// come from a match.
IP_DATA_PAYLOAD_FORMAT StrToIPDataPayloadFormat(const char* text) {
    if (text == nullptr) return IP_DATA_PAYLOAD_FORMAT_UNKNOWN;
    for (const IP_DATA_PAYLOAD_FORMAT_ENTRY& row : ipDataPayloadFormatTable)
        if (std::strcmp(row.text, text) == 0) return row.format;
    return IP_DATA_PAYLOAD_FORMAT_UNKNOWN;
}

const char* ToIPDataPayloadFormatStr(IP_DATA_PAYLOAD_FORMAT format) {
    for (const IP_DATA_PAYLOAD_FORMAT_ENTRY& row : ipDataPayloadFormatTable)
        if (row.format == format) return row.text;
    return nullptr;
}

const char* ToICDCategoryStr(ICD_CATEGORY category) {
    switch (category) {
        case ICD_CATEGORY_LTE: return "ICD_CATEGORY_LTE";
        case ICD_CATEGORY_NR: return "ICD_CATEGORY_NR";
        case ICD_CATEGORY_IMS: return "ICD_CATEGORY_IMS";
        case ICD_CATEGORY_UNKNOW: return "ICD_CATEGORY_UNKNOW";
        default: return "??";
    }
}

ICD_CATEGORY CheckICDIdCategory(unsigned long id) {
    // Clears the low 12 bits, so 0x9123 falls in block 0x9000. Higher bits are kept: 0x19123 gives
    // 0x19000 and matches no block.
    const unsigned long block = id & ~0xFFFUL;
    if (block == 0x9000) return ICD_CATEGORY_NR;
    if (block == 0x7000) return ICD_CATEGORY_LTE;
    if (block == 0x2000) {
        // Block 0x2000 is split: 0x22FF is still IMS, 0x2300 to 0x237F is category 4, and from
        // 0x2380 on the ID falls through to unknown.
        if (id < 0x2300) return ICD_CATEGORY_IMS;
        if (id < 0x2380) return ICD_CATEGORY_4;
    }
    return ICD_CATEGORY_UNKNOW;
}

void SetDebugLevel(MONITOR_DEBUG_LEVEL level) {
    monitorDebugLevel = level;
    if (level <= ANDROID_LOG_INFO) MDM_LOGI("Log level set to [%d]", level);
}

int property_set(const char* name, const char* value) { return __system_property_set(name, value); }

namespace {

// The platform read, falling back to the default (cut to fit) when the property yields nothing.
int ReadProperty(const char* name, char* value, const char* defaultValue) {
    int len = __system_property_get(name, value);
    // A property that is set but empty has length 0 and is treated like a missing one. With a null
    // default the platform's result is passed on as it is.
    if (len <= 0 && defaultValue != nullptr) {
        // At most 91 characters are copied, which leaves room for the terminator in a buffer of
        // PROP_VALUE_MAX bytes.
        size_t n = strnlen(defaultValue, PROP_VALUE_MAX - 1);
        std::memcpy(value, defaultValue, n);
        value[n] = '\0';
        return static_cast<int>(n);
    }
    return len;
}

}  // namespace

// Returns the length of the value or of the default as cut, and -1 without reading anything when
// there is no buffer.
int property_get(const char* name, char* value, const char* defaultValue) {
    if (value == nullptr) return -1;
    return ReadProperty(name, value, defaultValue);
}

std::string getProperty(const char* name, const char* defaultValue) {
    char value[PROP_VALUE_MAX] = {};
    ReadProperty(name, value, defaultValue);
    value[PROP_VALUE_MAX - 1] = '\0';
    return std::string(value);
}

// The default takes part in the comparison: an unset property with default "1" equals an expected
// "1".
bool checkSysPropEq(const char* name, const char* expected, const char* defaultValue) {
    char value[PROP_VALUE_MAX] = {};
    int len = ReadProperty(name, value, defaultValue);
    if (len <= 0 || value[0] == '\0' || expected == nullptr) return false;
    size_t n = strnlen(value, PROP_VALUE_MAX);
    // The lengths must agree first, so "1" does not match "10" and memcmp stays within both texts.
    return n == std::strlen(expected) && std::memcmp(value, expected, n) == 0;
}

}  // namespace libmdmonitor
