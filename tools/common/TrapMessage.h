// Reading a trap message back: the 12-byte header, the PDU and its single binding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TrapMessage {
    uint32_t totalLength = 0;
    uint64_t timeMillis = 0;        // bytes 4..11, the event time divided by 1000
    uint8_t pduTag = 0;
    std::vector<uint32_t> oid;      // decoded components
    std::string oidText;            // dotted
    const uint8_t* value = nullptr; // the MDMI encoding, inside the message
    size_t valueLength = 0;
};

// False when the bytes are not a well-formed trap message (nothing is read past length).
bool ParseTrapMessage(const uint8_t* bytes, size_t length, TrapMessage& out);

std::string HexString(const uint8_t* bytes, size_t length, const char* separator = " ");
