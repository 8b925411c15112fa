// The trap raw record a client receives as one MCP trap payload: a sequence of parts, each a kind byte and
// a 32-bit count, little-endian and unaligned. A record holds one trap part (kind = the trap type, count =
// payload length, then the payload) and at most one discard part, always last (kind 1, count = number of
// entries, then per entry the trap type byte and the 32-bit number of traps of that type dropped).
#pragma once

#include <cstddef>
#include <cstdint>

#include "libmdmonitor/core/MonitorVocabulary.h"
#include "mdmi_platform/export.h"

namespace libmdmonitor {

constexpr size_t TRAP_PART_HEADER_LEN = 5;
constexpr size_t TRAP_DISCARD_ENTRY_LEN = 5;
constexpr uint8_t TRAP_PART_DISCARD = 1;
constexpr size_t TRAP_MAX_PAYLOAD_LEN = 65536;
// Room a discard part needs at most: its header and one entry per trap type.
constexpr size_t TRAP_MAX_DISCARD_PART_LEN = TRAP_PART_HEADER_LEN + TRAP_TYPE_SLOTS * TRAP_DISCARD_ENTRY_LEN;
// The largest record: a trap part with the largest payload and a full discard part.
constexpr size_t TRAP_MAX_RECORD_LEN = TRAP_PART_HEADER_LEN + TRAP_MAX_PAYLOAD_LEN + TRAP_MAX_DISCARD_PART_LEN;

class MDMI_EXPORT TrapPacker {
public:
    // Packs one trap part (payload 1 to 65536 bytes, type 2 to 8). The buffer is sized to this record plus
    // room for a full discard part.
    TrapPacker(TRAP_TYPE type, const uint8_t* data, size_t len);
    // The same record built in the caller's storage (not owned; capacity must cover the record and a full
    // discard part, TRAP_MAX_RECORD_LEN always does), for producers that pack traps one after another.
    TrapPacker(TRAP_TYPE type, const uint8_t* data, size_t len, uint8_t* storage, size_t capacity);
    // Copies a received record (at most TRAP_MAX_RECORD_LEN bytes) and parses it.
    TrapPacker(const uint8_t* raw, size_t len);
    // Parses a received record where it lies, for a receiver that only reads it: the bytes must outlive
    // the packer, and SetDiscardInfo refuses to change them.
    struct InPlace {};
    static constexpr InPlace kInPlace{};
    TrapPacker(InPlace, const uint8_t* raw, size_t len);
    virtual ~TrapPacker();

    TrapPacker(const TrapPacker&) = delete;
    TrapPacker& operator=(const TrapPacker&) = delete;

    // What a producer writing records in place (the trap sender's ring) needs of packing. ValidTrapPart
    // refuses what the packing constructor refuses, with the same messages; WritePartHeader writes the
    // 5-byte trap part header; WriteDiscardPart writes the discard part of the non-zero counts in ascending
    // type order (at most TRAP_MAX_DISCARD_PART_LEN bytes) and gives its length, 0 when all counts are 0.
    static bool ValidTrapPart(TRAP_TYPE type, const uint8_t* data, size_t len);
    static void WritePartHeader(TRAP_TYPE type, size_t len, uint8_t* out);
    static size_t WriteDiscardPart(const uint32_t (&counts)[TRAP_TYPE_SLOTS], uint8_t* out);

    bool Parse();
    // Adds or updates the discard entry of a type (0 to 8), appending the discard part when needed.
    bool SetDiscardInfo(TRAP_TYPE type, size_t count);
    uint32_t GetDiscardInfo(TRAP_TYPE type) const;

    bool initialized = false;
    uint8_t* rawData = nullptr;
    size_t rawLen = 0;
    const uint8_t* trapData = nullptr;
    size_t trapLen = 0;
    uint8_t* discardInfo = nullptr;
    TRAP_TYPE trapType = TRAP_TYPE_NONE;

private:
    void Pack(TRAP_TYPE type, const uint8_t* data, size_t len, uint8_t* storage, size_t capacity);

    size_t m_rawCapacity = 0;
    bool m_ownsRaw = true;
    bool m_readOnly = false;
};

}  // namespace libmdmonitor
