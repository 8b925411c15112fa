// MD5 digest of a frame as 32 lowercase hex digits, for the receive path's debug line only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace libmdmonitor {

constexpr size_t kFrameDigestTextSize = 33;
// Writes the digest text (NUL-terminated) into out; an empty text when the digest cannot be computed.
void FrameDigestHex(const uint8_t* data, size_t len, char (&out)[kFrameDigestTextSize]);

}  // namespace libmdmonitor
