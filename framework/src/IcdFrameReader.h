// The header of an ICD tunneling frame, read inline on the framework's own translation road; the exported
// ParseIcdFrame is this same reading.
#pragma once

#include <cstddef>
#include <cstdint>

#include "IcdFrame.h"
#include "base/RecordReader.h"

inline bool ReadIcdFrame(const uint8_t* frame, size_t length, IcdFrameView& view) {
    view = IcdFrameView{};
    if (frame == nullptr || length < kIcdFrameHeaderSize) return false;
    const uint8_t payloadType = frame[0] & 0x0F;
    view.isRecord = payloadType == kIcdPayloadRecord;
    view.headerVersion = static_cast<uint8_t>(frame[0] >> 4);
    // Only records and events of header version 1 or 2 have a known layout.
    if (payloadType > kIcdPayloadRecord || (!view.isRecord && view.headerVersion != 1 && view.headerVersion != 2))
        return false;
    RecordReader header(frame, kIcdFrameHeaderSize);
    view.version = header.u8(1);
    const uint16_t declared = header.u16(2);
    const bool v1Event = !view.isRecord && view.headerVersion == 1;
    view.id = header.u16(v1Event ? 4 : 6);
    view.frameNumber = header.u16(v1Event ? 6 : 4);
    view.timestamp = header.u64(8);
    const size_t delivered = length - kIcdFrameHeaderSize;
    view.bodyLength = declared < delivered ? declared : delivered;
    view.body = view.bodyLength > 0 ? frame + kIcdFrameHeaderSize : nullptr;
    return true;
}
