// The classification of one DHL frame, shared by the decoder, the monitor core and the trap senders.
#pragma once

#include <cstdint>

#include "libmdmonitor/core/MonitorVocabulary.h"

namespace libmdmonitor {

enum DHL_FRAME_TYPE : uint8_t {
    DHL_PRIMITIVE = 0,        // protocol primitive or EM message: an EM trap
    DHL_INDEX_TRACE = 1,      // index trace carrying an OTA message: an OTA trap
    DHL_TIME_INFO = 5,        // modem time information: a PSTIME trap
    DHL_ICD_TUNNELING = 224,  // ICD record or event, classified by the monitor core
};

// Callers create it zero-filled; parsing fills what it finds, in order, and keeps it on failure.
struct FRAME_INFO {
    uint8_t dhlFrameType;
    TRAP_TYPE trapType;
    uint32_t simIdx;       // SIM number 1..4
    uint64_t msgID;        // primitive message ID (the ICD ID for ICD frames)
    uint64_t traceID;      // index trace ID
    uint64_t otaGlobalID;  // OTA global ID of an index trace
};

}  // namespace libmdmonitor
