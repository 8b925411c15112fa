// The one hexadecimal writer: two digits per byte, high nibble first; upper case on the plug-in side (its
// logs), lower case for the monitor's digest and the tools.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace mdmi_base {

constexpr char kUpperHexDigits[] = "0123456789ABCDEF";
constexpr char kLowerHexDigits[] = "0123456789abcdef";

// Writes 2 * n digits to out (no terminator) and returns the end of what was written.
inline char* WriteHex(const uint8_t* bytes, size_t n, char* out, const char* digits = kUpperHexDigits) {
    for (size_t i = 0; bytes != nullptr && i < n; ++i) {
        *out++ = digits[bytes[i] >> 4];
        *out++ = digits[bytes[i] & 0x0F];
    }
    return out;
}

// The digits of n bytes as text; `after` (when not NUL) follows every byte, as in "0A 1B ".
inline std::string HexText(const uint8_t* bytes, size_t n, char after = '\0') {
    std::string out;
    if (bytes == nullptr) return out;
    out.reserve(n * (after == '\0' ? 2 : 3));
    char pair[2];
    for (size_t i = 0; i < n; ++i) {
        WriteHex(bytes + i, 1, pair);
        out.append(pair, 2);
        if (after != '\0') out.push_back(after);
    }
    return out;
}

}  // namespace mdmi_base
