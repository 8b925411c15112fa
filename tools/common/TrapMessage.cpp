/*
 * Decodes a trap message in two layers: ViewTrapMessage checks the nested lengths and points into
 * the caller's bytes, and ParseTrapMessage adds the OID as numbers and text. The value still
 * points into those bytes afterwards, so they must outlive the result.
 */
#include "tools/common/TrapMessage.h"

#include <charconv>

#include "base/HexText.h"

bool ViewTrapMessage(const uint8_t* bytes, size_t length, TrapMessageView& out) {
    out = TrapMessageView{};
    // The header plus the PDU's tag and first length byte must be present before they are read.
    if (bytes == nullptr || length < 12 + 2) return false;
    out.totalLength = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
    for (int i = 4; i < 12; ++i) out.timeMillis = (out.timeMillis << 8) | bytes[i];
    if (out.totalLength != length) return false;
    size_t at = 12;
    out.pduTag = bytes[at++];
    size_t pduLength = bytes[at++];
    // The long form of a BER length: the low seven bits count the length bytes that follow, so 82
    // 01 00 means 256. Zero (the indefinite form) and more than four are refused.
    if (pduLength & 0x80) {
        const size_t k = pduLength & 0x7F;
        if (k == 0 || k > 4 || at + k > length) return false;
        pduLength = 0;
        for (size_t i = 0; i < k; ++i) pduLength = (pduLength << 8) | bytes[at++];
    }
    // The PDU must end exactly where the message does. With at least two bytes in it, the OID's
    // tag and length can be read.
    if (at + pduLength != length || pduLength < 2 || bytes[at] != 0x06) return false;
    const size_t oidLength = bytes[at + 1];
    at += 2;
    if (at + oidLength > length) return false;
    out.oid = bytes + at;
    out.oidLength = oidLength;
    at += oidLength;
    out.value = bytes + at;
    out.valueLength = length - at;
    return true;
}

void AppendOidComponents(const uint8_t* oid, size_t length, std::vector<uint32_t>& out) {
    if (length == 0) return;
    out.push_back(oid[0] / 40);
    out.push_back(oid[0] % 40);
    for (size_t i = 1; i < length; ++i) out.push_back(oid[i]);
}

void AppendOidText(const uint8_t* oid, size_t length, std::string& out) {
    if (length == 0) return;
    char text[8];
    // to_chars writes no terminator, so the end pointer it returns bounds the append; a component
    // here is at most 255.
    auto component = [&](uint32_t c) { out.append(text, std::to_chars(text, text + sizeof text, c).ptr); };
    component(oid[0] / 40u);
    out += '.';
    component(oid[0] % 40u);
    for (size_t i = 1; i < length; ++i) {
        out += '.';
        component(oid[i]);
    }
}

bool ParseTrapMessage(const uint8_t* bytes, size_t length, TrapMessage& out) {
    out = TrapMessage{};
    TrapMessageView view;
    const bool ok = ViewTrapMessage(bytes, length, view);
    // A faulty message keeps what was read before the fault.
    out.totalLength = view.totalLength;
    out.timeMillis = view.timeMillis;
    out.pduTag = view.pduTag;
    if (!ok) return false;
    AppendOidComponents(view.oid, view.oidLength, out.oid);
    AppendOidText(view.oid, view.oidLength, out.oidText);
    out.value = view.value;
    out.valueLength = view.valueLength;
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
