#include "tools/common/TrapMessage.h"

#include "base/HexText.h"

bool ParseTrapMessage(const uint8_t* bytes, size_t length, TrapMessage& out) {
    out = TrapMessage{};
    if (bytes == nullptr || length < 12 + 2) return false;
    out.totalLength = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
    for (int i = 4; i < 12; ++i) out.timeMillis = (out.timeMillis << 8) | bytes[i];
    if (out.totalLength != length) return false;
    size_t at = 12;
    out.pduTag = bytes[at++];
    size_t pduLength = bytes[at++];
    if (pduLength & 0x80) {
        const size_t k = pduLength & 0x7F;
        if (k == 0 || k > 4 || at + k > length) return false;
        pduLength = 0;
        for (size_t i = 0; i < k; ++i) pduLength = (pduLength << 8) | bytes[at++];
    }
    if (at + pduLength != length || pduLength < 2 || bytes[at] != 0x06) return false;
    const size_t oidLength = bytes[at + 1];
    at += 2;
    if (at + oidLength > length) return false;
    if (oidLength > 0) {
        out.oid.push_back(bytes[at] / 40);
        out.oid.push_back(bytes[at] % 40);
        for (size_t i = 1; i < oidLength; ++i) out.oid.push_back(bytes[at + i]);
    }
    for (size_t i = 0; i < out.oid.size(); ++i) out.oidText += (i ? "." : "") + std::to_string(out.oid[i]);
    at += oidLength;
    out.value = bytes + at;
    out.valueLength = length - at;
    return true;
}

std::string HexString(const uint8_t* bytes, size_t length, const char* separator) {
    std::string out;
    char pair[2];
    for (size_t i = 0; i < length; ++i) {
        if (i > 0) out += separator;
        mdmi_base::WriteHex(bytes + i, 1, pair, mdmi_base::kLowerHexDigits);
        out.append(pair, 2);
    }
    return out;
}
