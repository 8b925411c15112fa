// The ICD tunneling frame: one modem ICD record or event behind a 16-byte header. Shared by the monitor
// core, the framework, the tools and the tests.
//
//   0  u8   bits 0-3 payload type (1 record, 0 event); bits 4-7 header version (events: 1 or 2)
//   1  u8   record or event version
//   2  u16  body length L
//   4  u16  version 1 event: ICD ID; otherwise: frame number
//   6  u16  record and version 2 event: ICD ID; version 1 event: frame number
//   8  u64  timestamp, microseconds of modem time
//  16  L    body
// All integers little-endian. A frame shorter than 16 + L bytes is cut to what was delivered.
#pragma once

#include "mdmi_platform/export.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct IcdFrameView {
    bool isRecord = false;      // payload type 1
    uint8_t headerVersion = 0;  // events: 1 or 2
    uint8_t version = 0;
    uint16_t id = 0;
    uint16_t frameNumber = 0;
    uint64_t timestamp = 0;
    const uint8_t* body = nullptr;  // null when the body is empty or absent
    size_t bodyLength = 0;          // the delivered body bytes (at most L)
};

constexpr size_t kIcdFrameHeaderSize = 16;
constexpr uint8_t kIcdPayloadEvent = 0;
constexpr uint8_t kIcdPayloadRecord = 1;

// False when the frame is shorter than its header, of an unknown payload type, or an event of a header
// version other than 1 and 2.
MDMI_EXPORT bool ParseIcdFrame(const uint8_t* frame, size_t length, IcdFrameView& view);

// Builds a frame (record, or event of header version 1 or 2).
MDMI_EXPORT std::vector<uint8_t> MakeIcdFrame(bool isRecord, uint8_t headerVersion, uint8_t version, uint16_t id,
                                  uint16_t frameNumber, uint64_t timestamp, const std::vector<uint8_t>& body);
