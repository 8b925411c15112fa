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
    // Message name -> its furthest field, from MSG_INFO.
    std::map<std::string, LayoutReach> fieldsEnd;
};

// False with a reason when the file cannot be read.
bool ReadLayoutPositions(const std::string& path, LayoutPositions& out, std::string& error);
