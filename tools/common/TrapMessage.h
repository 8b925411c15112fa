// Reading a trap message back: the 12-byte header, the PDU and its single binding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The parts of a trap message where they lie in it; nothing is copied.
struct TrapMessageView {
    uint32_t totalLength = 0;
    uint64_t timeMillis = 0;        // bytes 4..11, the event time divided by 1000
    uint8_t pduTag = 0;
    const uint8_t* oid = nullptr;   // the OID's encoded contents
    size_t oidLength = 0;
    const uint8_t* value = nullptr; // the MDMI encoding
    size_t valueLength = 0;
};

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
bool ViewTrapMessage(const uint8_t* bytes, size_t length, TrapMessageView& out);
bool ParseTrapMessage(const uint8_t* bytes, size_t length, TrapMessage& out);

// The components of an encoded OID: the first byte as its two, then a component a byte.
void AppendOidComponents(const uint8_t* oid, size_t length, std::vector<uint32_t>& out);
// The same, dotted.
void AppendOidText(const uint8_t* oid, size_t length, std::string& out);

std::string HexString(const uint8_t* bytes, size_t length, const char* separator = " ");
