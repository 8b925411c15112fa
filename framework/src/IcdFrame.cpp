/*
 * Writes and reads ICD tunneling frames as flat bytes: a fixed header with little-endian fields,
 * then the body. The builder and ReadIcdFrame must agree on every offset, so a layout change has
 * to be made in both.
 */
#include "IcdFrame.h"

#include "IcdFrameReader.h"
#include "mdmi_platform/export.h"

namespace {
void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
}  // namespace

MDMI_EXPORT bool ParseIcdFrame(const uint8_t* frame, size_t length, IcdFrameView& view) {
    return ReadIcdFrame(frame, length, view);
}

MDMI_EXPORT std::vector<uint8_t> MakeIcdFrame(bool isRecord, uint8_t headerVersion, uint8_t version, uint16_t id,
                                              uint16_t frameNumber, uint64_t timestamp,
                                              const std::vector<uint8_t>& body) {
    std::vector<uint8_t> out(kIcdFrameHeaderSize + body.size(), 0);
    out[0] = static_cast<uint8_t>((headerVersion << 4) | (isRecord ? kIcdPayloadRecord : kIcdPayloadEvent));
    out[1] = version;
    Put16(out, 2, static_cast<uint16_t>(body.size()));
    // Events of header version 1 carry the ID at offset 4 and the frame number at 6; records and
    // other events swap the two, as ReadIcdFrame expects.
    const bool v1Event = !isRecord && headerVersion == 1;
    Put16(out, 4, v1Event ? id : frameNumber);
    Put16(out, 6, v1Event ? frameNumber : id);
    for (int i = 0; i < 8; ++i) out[8 + i] = static_cast<uint8_t>(timestamp >> (8 * i));
    std::copy(body.begin(), body.end(), out.begin() + kIcdFrameHeaderSize);
    return out;
}
