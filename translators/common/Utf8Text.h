// Text from the device for a UTF8String member: peers decode with strict decoders that refuse the whole
// trap when one string is not UTF-8, so each ill-formed sequence becomes U+FFFD (one per maximal ill-formed
// subpart, the Unicode practice) and well-formed text is kept byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "OCTET_STRING.h"
#include "base/Utf8.h"
#include "translators/common/AsnHelpers.h"

namespace mdmi {

// The bytes as well-formed UTF-8.
inline std::string WellFormedUtf8(const void* bytes, size_t n) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    std::string out;
    out.reserve(n);
    size_t i = 0;
    while (i < n) {
        size_t bad = 0;
        const size_t len = Utf8SequenceLength(p + i, n - i, bad);
        if (len > 0) {
            out.append(reinterpret_cast<const char*>(p + i), len);
            i += len;
        } else {
            out.append(kReplacement, 3);
            i += bad;
        }
    }
    return out;
}

// Sets a UTF8String to the bytes as well-formed UTF-8. False when out of memory.
inline bool SetUtf8Text(OCTET_STRING_t& s, const void* bytes, size_t n) {
    const std::string text = WellFormedUtf8(bytes, n);
    return SetOctets(s, text.data(), text.size());
}

}  // namespace mdmi
