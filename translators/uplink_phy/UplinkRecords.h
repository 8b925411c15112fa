// The records and events of the LTE uplink physical layer, and what their translators share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "translators/common/TranslatorForm.h"

namespace uplink_phy {

constexpr uint16_t kRachRecord = 0x7006, kSrsRecord = 0x7009, kDciRecord = 0x700A;
constexpr uint16_t kPucchReportRecord = 0x7011, kPucchPowerRecord = 0x7012, kPucchCsfRecord = 0x7013;
constexpr uint16_t kPuschReportRecord = 0x7014, kPuschPowerRecord = 0x7015, kPuschCsfRecord = 0x7016;
constexpr uint16_t kCsfConfigRecord = 0x7018;
constexpr uint16_t kHeadroomEvent = 0x7500, kRachAttemptEvent = 0x7581, kRachConfigEvent = 0x7585;
constexpr uint16_t kTimingAdvanceEvent = 0x7588;

// Entries of the fixed-size entry records follow the record word from offset 4.
constexpr size_t kFirstEntry = 4;

// "1 - a bit": the flag a clear bit stands for.
constexpr int kOneMinus[] = {1, 0};

// Sets one member of every element of a list to a value of the record (the cell identity of the record
// word, which each entry reports).
template <typename List, typename E>
void SetInEvery(List& list, long E::*member, long value) {
    for (int i = 0; i < list.count; ++i) list.array[i]->*member = value;
}

}  // namespace uplink_phy
