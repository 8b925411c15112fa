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

// The values of n PLMN text characters; false when one is not a decimal digit. The text is read as
// unsigned bytes, so that a byte such as 0xFF means the same on every machine, whatever plain char is.
inline bool DigitValues(const uint8_t* text, size_t n, long* values) {
    for (size_t i = 0; i < n; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        values[i] = text[i] - '0';
    }
    return true;
}

// A PLMN from digit characters: MCC the first three, MNC the next two, and the sixth when there are six.
// The digit type holds only 0 to 9: a list whose characters are not all digits stays empty, as an unknown
// MCC or MNC does.
template <typename Plmn>
bool AppendPlmnCharacters(Plmn& plmn, const uint8_t* text, size_t count) {
    const size_t mncDigits = count == 6 ? 3 : 2;
    long mcc[3], mnc[3];
    return (!DigitValues(text, 3, mcc) || AppendDigits(plmn.mcc.list, mcc, 3)) &&
           (!DigitValues(text + 3, mncDigits, mnc) || AppendDigits(plmn.mnc.list, mnc, mncDigits));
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
