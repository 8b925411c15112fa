// SIP messages as the modem hands them over: raw bytes of a known length, without a terminator. Every
// search stays inside those bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace mdmi {
namespace sip {

inline std::string_view TextOf(const uint8_t* raw, size_t length) {
    return raw == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(raw), length);
}

inline bool Contains(std::string_view text, std::string_view what) { return text.find(what) != text.npos; }

// The header line that starts at `at`: up to the next CR LF or the end of the message, at most `max`
// characters. Empty when `at` lies outside the message.
inline std::string_view LineAt(std::string_view text, size_t at, size_t max) {
    if (at >= text.size()) return {};
    std::string_view line = text.substr(at, max);
    const size_t end = line.find("\r\n");
    return end == line.npos ? line : line.substr(0, end);
}

}  // namespace sip
}  // namespace mdmi
