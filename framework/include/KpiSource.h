// What kind of input the host hands to a translator.
#pragma once

#include <cstdint>

enum KPI_SOURCE_TYPE : int32_t {
    KPI_SOURCE_PLUGIN = 0,  // a value the plug-in makes itself (id 0 deviceName, 1 mibVersion)
    KPI_SOURCE_AP = 1,      // an AP-side message record
    KPI_SOURCE_ICD = 2,     // an ICD tunneling frame of the modem
    KPI_SOURCE_EM = 3,      // an EM message view (EmMessage)
};

// Trap types the translators select ICD input with (the monitor's vocabulary uses the same values).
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

enum OTA_PACKET_TYPE : int32_t {
    OTA_PACKET_TYPE_HEADER_ONLY = 0,
    OTA_PACKET_TYPE_WITH_PAYLOAD = 1,
};

// Optional context of an AP-side message: which SIM it concerns (null context means SIM 0).
struct TranslateContext {
    uint8_t simId;
};
