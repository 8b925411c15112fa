// UTF-8 well-formedness, shared by the translators (text into UTF8String members) and the tools (text
// printed as JSON or HTML).
#pragma once

#include <cstddef>
#include <cstdint>

namespace mdmi {

// Length of the well-formed sequence at p (1 to 4), or 0 with `bad` set to the length of its maximal
// ill-formed subpart (at least 1). Overlong forms, surrogates and values past U+10FFFF are ill-formed.
inline size_t Utf8SequenceLength(const uint8_t* p, size_t n, size_t& bad) {
    const uint8_t b0 = p[0];
    bad = 1;
    if (b0 < 0x80) return 1;
    size_t need;
    uint8_t lo = 0x80, hi = 0xBF;  // range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (size_t i = 1; i < need; ++i) {
        if (i >= n) return 0;
        const uint8_t b = p[i];
        const bool fits = i == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
        if (!fits) return 0;
        bad = i + 1;
    }
    return need;
}

}  // namespace mdmi
