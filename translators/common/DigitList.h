// MCC and MNC digit lists (SEQUENCE OF digit, each a heap integer): from decimal numbers, digit characters
// and BCD bytes. Every helper returns false when an allocation fails (what was appended stays in the list
// and is released with the value).
#pragma once

#include <cstddef>
#include <cstdint>

#include "translators/common/AsnHelpers.h"

namespace mdmi {

template <typename List>
bool AppendDigits(List& list, const long* digits, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!AppendInt(list, digits[i])) return false;
    return true;
}

// The first `count` (2 or 3) of the hundreds, tens and units digits of a decimal number: 260 gives 2, 6, 0
// (or 2, 6).
template <typename List>
bool AppendDecimalDigits(List& list, unsigned value, size_t count = 3) {
    const long digits[] = {value / 100 % 10, value / 10 % 10, value % 10};
    return AppendDigits(list, digits, count < 3 ? count : 3);
}

// A PLMN from digit characters: MCC the first three, MNC the next two, and the sixth when there are six.
template <typename Plmn>
bool AppendPlmnCharacters(Plmn& plmn, const char* digits, size_t count) {
    const long mcc[] = {digits[0] - '0', digits[1] - '0', digits[2] - '0'};
    const long mnc[] = {digits[3] - '0', digits[4] - '0', count == 6 ? digits[5] - '0' : 0};
    return AppendDigits(plmn.mcc.list, mcc, 3) && AppendDigits(plmn.mnc.list, mnc, count == 6 ? 3 : 2);
}

// The PLMN identity of three BCD bytes (MCC digit 1 in b0[0-3], 2 in b0[4-7], 3 in b1[0-3]; MNC digit 3 in
// b1[4-7], 1 in b2[0-3], 2 in b2[4-7]); a third MNC digit above 9 is a filler.
template <typename Plmn>
bool AppendBcdPlmn(Plmn& plmn, uint32_t b0, uint32_t b1, uint32_t b2) {
    const long mnc3 = static_cast<long>((b1 >> 4) & 0xF);
    return AppendInt(plmn.mcc.list, static_cast<long>(b0 & 0xF)) &&
           AppendInt(plmn.mcc.list, static_cast<long>((b0 >> 4) & 0xF)) &&
           AppendInt(plmn.mnc.list, static_cast<long>(b2 & 0xF)) &&
           AppendInt(plmn.mnc.list, static_cast<long>((b2 >> 4) & 0xF)) &&
           AppendInt(plmn.mcc.list, static_cast<long>(b1 & 0xF)) && (mnc3 > 9 || AppendInt(plmn.mnc.list, mnc3));
}

}  // namespace mdmi
