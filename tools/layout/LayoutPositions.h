// The frame-wide positions of a layout description file that the decoder keeps to itself: where a primitive
// frame holds its message ID, SIM field and peer buffer size, the peer buffer header size, and how far each
// message's fields reach. Frames are built with them (EmFrameBuilder); everything per field comes from the
// decoder. Lines are read as the decoder reads them: trimmed, '#NAME' section headers, comma tokens.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct LayoutPosition {
    bool valid = false;
    uint64_t offset = 0;
    uint64_t size = 0;
};

struct LayoutPositions {
    LayoutPosition msgId;
    LayoutPosition simIndex;
    LayoutPosition peerSize;
    bool hasPeerHeaderSize = false;
    uint64_t peerHeaderSize = 0;
    // Message name -> end of its furthest field (offset + size), from MSG_INFO.
    std::map<std::string, uint64_t> fieldsEnd;
};

// False with a reason when the file cannot be read.
bool ReadLayoutPositions(const std::string& path, LayoutPositions& out, std::string& error);
