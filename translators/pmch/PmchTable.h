// The table of active multicast traffic channels (MTCH) per multicast channel (PMCH) that the PMCH report
// is built from: MTCH setup and release events keep it, decoding records and data events accumulate in it,
// and each report reads and resets its counters. It lives for the life of the library, zero at load.
#pragma once

#include <cstdint>

#include "mdmi_platform/export.h"

constexpr unsigned kPmchCount = 16;     // PMCH ids 0 to 15
constexpr unsigned kMtchSlotCount = 8;  // MTCH slots per PMCH

struct MtchInfo {
    uint8_t valid;        // 0: the slot is free
    uint32_t key;         // the MTCH key of the events
    uint32_t identity32;  // the identity as the setup event gave it: its u32 part
    uint16_t identity16;  // and its u16 part
    uint32_t amount;      // data since the last report
};

struct PmchInfo {
    uint32_t activeCount;   // valid slots of this PMCH
    uint32_t decodedSet;    // decoding entries with bit 21 set since the last report
    uint32_t decodedClear;  // and with bit 21 clear
    MtchInfo mtchs[kMtchSlotCount];
};

extern PmchInfo pmch_infos[kPmchCount];

MDMI_EXPORT bool isValidPmchId(unsigned pmchId);
// The first slot of the PMCH whose key matches, valid or not; null when none does or the id is not valid.
MDMI_EXPORT MtchInfo* findMtchInfo(unsigned pmchId, unsigned key);
// The first free slot of the whole table, PMCH 0 first; null when every slot is valid.
MDMI_EXPORT MtchInfo* findInvalidMtchInfo();
// The first free slot of one PMCH; null when all eight are valid (the id must be valid).
MtchInfo* findFreeMtchSlot(unsigned pmchId);
