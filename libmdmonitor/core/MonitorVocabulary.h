// The vocabulary the monitor core, the decoder and the transport share: trap types, ICD categories, IP
// payload formats, handler result codes, log controller commands, and thin system property wrappers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "libmdmonitor/core/MonitorLog.h"
#include "mdmi_platform/export.h"

namespace libmdmonitor {

// What a trap carries. Same values as the translator side's global TRAP_TYPE (framework KpiSource.h); a
// compile-time check in MonitorVocabulary.cpp holds the two together.
enum TRAP_TYPE : int16_t {
    TRAP_TYPE_NONE = 0,
    TRAP_TYPE_OTA = 2,
    TRAP_TYPE_EM = 3,
    TRAP_TYPE_VOLTE = 4,
    TRAP_TYPE_PSTIME = 5,
    TRAP_TYPE_IP = 6,
    TRAP_TYPE_ICD_RECORD = 7,
    TRAP_TYPE_ICD_EVENT = 8,
};

// Number of trap type values a per-type table needs (0 to 8).
constexpr size_t TRAP_TYPE_SLOTS = 9;

struct TRAP_TYPE_ENTRY {
    TRAP_TYPE type;
    const char* text;
};
constexpr size_t TRAP_TYPE_TABLE_SIZE = 7;
extern MDMI_EXPORT const TRAP_TYPE_ENTRY trapTypeTable[TRAP_TYPE_TABLE_SIZE];

enum IP_DATA_PAYLOAD_FORMAT : uint32_t {
    IP_DATA_PAYLOAD_FORMAT_UNKNOWN = 0,
    IP_DATA_PAYLOAD_FORMAT_DECRYPTED = 1,
    IP_DATA_PAYLOAD_FORMAT_ENCRYPTED = 2,
};

struct IP_DATA_PAYLOAD_FORMAT_ENTRY {
    IP_DATA_PAYLOAD_FORMAT format;
    const char* text;
};
constexpr size_t IP_DATA_PAYLOAD_FORMAT_TABLE_SIZE = 2;
extern MDMI_EXPORT const IP_DATA_PAYLOAD_FORMAT_ENTRY ipDataPayloadFormatTable[IP_DATA_PAYLOAD_FORMAT_TABLE_SIZE];

enum ICD_CATEGORY : uint32_t {
    ICD_CATEGORY_LTE = 1,
    ICD_CATEGORY_NR = 2,
    ICD_CATEGORY_IMS = 3,
    ICD_CATEGORY_4 = 4,
    ICD_CATEGORY_UNKNOW = 5,
};

enum MONITOR_RETCODE : uint32_t {
    MONITOR_RET_SUCCESS = 0,
    MONITOR_RET_BAD_TRAP_TYPE = 3,
    MONITOR_RET_SESSION_NOT_EXIST = 5,
    MONITOR_RET_DOER_EXPIRED = 6,
    MONITOR_RET_DOER_NOT_EXIST = 7,
    MONITOR_RET_NO_PRIVILEGE = 8,
    MONITOR_RET_LOG_CONTROL_FAILED = 11,
    MONITOR_RET_NO_SUCH_ID = 12,
    MONITOR_RET_LOG_CONTROL_CODE2 = 15,
};

enum MDM_LOG_CONTROL_CMD : uint32_t {
    MDM_LOG_CTRL_START = 0,
    MDM_LOG_CTRL_STOP = 2,
    MDM_LOG_CTRL_SET_EM_FILTER = 4,
    MDM_LOG_CTRL_OTA_ON = 5,
    MDM_LOG_CTRL_OTA_OFF = 6,
    MDM_LOG_CTRL_SET_ICD_FILTER = 7,
    MDM_LOG_CTRL_ICD_LOG_REQUEST = 8,
    MDM_LOG_CTRL_SET_IP_PAYLOAD_FORMAT = 9,
    MDM_LOG_CTRL_GET_ICD_RANGE = 10,
    MDM_LOG_CTRL_ICD_LOG_REQUEST_BATCH = 11,
};

enum MDM_LOG_CONTROL_RETCODE : uint32_t {
    MDM_LOG_CTRL_RET_OK = 0,
    MDM_LOG_CTRL_RET_FAIL = 1,
    MDM_LOG_CTRL_RET_CODE2 = 2,
};

// Text forms. Returned texts are static; unknown values give null (ToICDCategoryStr gives "??").
MDMI_EXPORT TRAP_TYPE StrToTrapType(const char* text);
MDMI_EXPORT const char* ToTrapStr(TRAP_TYPE type);
MDMI_EXPORT IP_DATA_PAYLOAD_FORMAT StrToIPDataPayloadFormat(const char* text);
MDMI_EXPORT const char* ToIPDataPayloadFormatStr(IP_DATA_PAYLOAD_FORMAT format);
MDMI_EXPORT const char* ToICDCategoryStr(ICD_CATEGORY category);
MDMI_EXPORT ICD_CATEGORY CheckICDIdCategory(unsigned long id);

// Stores the level unchecked; announces it when info lines are let through.
MDMI_EXPORT void SetDebugLevel(MONITOR_DEBUG_LEVEL level);

// System properties. value must hold at least PROP_VALUE_MAX (92) bytes.
MDMI_EXPORT int property_set(const char* name, const char* value);
MDMI_EXPORT int property_get(const char* name, char* value, const char* defaultValue);
MDMI_EXPORT std::string getProperty(const char* name, const char* defaultValue);
MDMI_EXPORT bool checkSysPropEq(const char* name, const char* expected, const char* defaultValue);

}  // namespace libmdmonitor
