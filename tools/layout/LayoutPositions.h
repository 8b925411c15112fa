// The frame-wide positions of a layout that frames are built with (EmFrameBuilder): where a primitive frame
// holds its message ID, SIM field and peer buffer size, the peer buffer header size, and how far a message's
// fields reach. They are taken from what the monitor's decoder loaded, so that a frame is laid out by the
// one reading of the file that will also read it back.
#pragma once

#include <cstdint>
#include <string>

#include "libmdmonitor/decoder/FrameDecoder.h"

struct LayoutPosition {
    bool valid = false;
    uint64_t offset = 0;
    uint64_t size = 0;
};

// How far a message's fields reach: the end of the furthest (offset + size, at most UINT64_MAX) and its name.
struct LayoutReach {
    uint64_t end = 0;
    std::string field;
};

struct LayoutPositions {
    LayoutPosition msgId;
    LayoutPosition simIndex;
    LayoutPosition peerSize;
    bool hasPeerHeaderSize = false;
    uint64_t peerHeaderSize = 0;
};

LayoutPositions LayoutPositionsOf(const libmdmonitor::FrameDecoder& decoder);
// The furthest field of a message; an empty field name when the message has none.
LayoutReach FieldsReach(const libmdmonitor::FrameDecoder& decoder, uint64_t msgID);
