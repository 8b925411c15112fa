// The modem log controller the daemon registers, and the byte layouts of the payloads the core hands it.
// The layouts are shared with the modem side: little-endian, fields in this order, sizes fixed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "libmdmonitor/core/MonitorVocabulary.h"

namespace libmdmonitor {

using MDM_LOG_CONTROLLER = MDM_LOG_CONTROL_RETCODE (*)(MDM_LOG_CONTROL_CMD cmd, unsigned int version,
                                                       const void* payload, void* userData);

// MDM_LOG_CTRL_SET_EM_FILTER: the whole EM filter image.
struct MDM_EM_FILTER_PAYLOAD {
    const uint8_t* buffer;
    uint32_t length;
    uint32_t reserved;
};
static_assert(sizeof(MDM_EM_FILTER_PAYLOAD) == 16, "EM filter payload is 16 bytes");

// MDM_LOG_CTRL_SET_ICD_FILTER: the wanted IDs of one ICD type and category as a bitmask from baseId.
struct MDM_ICD_FILTER_PAYLOAD {
    uint8_t isRecord;
    uint8_t reserved1[3];
    uint32_t baseId;
    uint32_t maxId;
    uint32_t reserved2;
    const uint8_t* bitmask;
    uint32_t bitmaskSize;
    uint8_t icdFilterFlag;
    uint8_t reserved3[3];
};
static_assert(sizeof(MDM_ICD_FILTER_PAYLOAD) == 32, "ICD filter payload is 32 bytes");
static_assert(offsetof(MDM_ICD_FILTER_PAYLOAD, baseId) == 4 && offsetof(MDM_ICD_FILTER_PAYLOAD, maxId) == 8 &&
                  offsetof(MDM_ICD_FILTER_PAYLOAD, bitmask) == 16 &&
                  offsetof(MDM_ICD_FILTER_PAYLOAD, bitmaskSize) == 24 &&
                  offsetof(MDM_ICD_FILTER_PAYLOAD, icdFilterFlag) == 28,
              "ICD filter payload layout");

// MDM_LOG_CTRL_ICD_LOG_REQUEST_BATCH: count IDs at once.
struct MDM_ICD_LOG_REQUEST_BATCH_PAYLOAD {
    uint32_t count;
    uint32_t twiceCount;  // 2 * count
    const uint64_t* ids;
};
static_assert(sizeof(MDM_ICD_LOG_REQUEST_BATCH_PAYLOAD) == 16, "ICD batch payload is 16 bytes");

// MDM_LOG_CTRL_GET_ICD_RANGE: zero-filled by the core, filled by the controller.
constexpr size_t kMaxICDRanges = 20;
struct MDM_ICD_RANGE_PAYLOAD {
    uint32_t count;
    int16_t type[kMaxICDRanges];
    uint32_t firstId[kMaxICDRanges];
    uint32_t lastId[kMaxICDRanges];
};
static_assert(sizeof(MDM_ICD_RANGE_PAYLOAD) == 204, "ICD range response is 204 bytes");
static_assert(offsetof(MDM_ICD_RANGE_PAYLOAD, type) == 4 && offsetof(MDM_ICD_RANGE_PAYLOAD, firstId) == 44 &&
                  offsetof(MDM_ICD_RANGE_PAYLOAD, lastId) == 124,
              "ICD range response layout");

// One ICD ID range of the modem, as onListICDRange reports it.
struct ICD_RANGE_INFO {
    TRAP_TYPE type;
    uint64_t startId;
    uint64_t endId;
};

}  // namespace libmdmonitor
