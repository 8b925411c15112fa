/*
 * Linear scans over one shared table return pointers into it, so callers edit slots in place and
 * must keep activeCount in step.
 */
#include "translators/pmch/PmchTable.h"

PmchInfo pmch_infos[kPmchCount];

MDMI_EXPORT bool isValidPmchId(unsigned pmchId) { return pmchId < kPmchCount; }

MDMI_EXPORT MtchInfo* findMtchInfo(unsigned pmchId, unsigned key) {
    // The release path passes its id unchecked, and a byte such as 200 would index past the table.
    if (!isValidPmchId(pmchId)) return nullptr;
    // Release clears only valid and leaves the key, so callers must test valid on a match.
    for (MtchInfo& slot : pmch_infos[pmchId].mtchs)
        if (slot.key == key) return &slot;
    return nullptr;
}

MtchInfo* findFreeMtchSlot(unsigned pmchId) {
    for (MtchInfo& slot : pmch_infos[pmchId].mtchs)
        if (slot.valid == 0) return &slot;
    return nullptr;
}

MDMI_EXPORT MtchInfo* findInvalidMtchInfo() {
    for (unsigned id = 0; id < kPmchCount; ++id)
        if (MtchInfo* slot = findFreeMtchSlot(id)) return slot;
    return nullptr;
}
