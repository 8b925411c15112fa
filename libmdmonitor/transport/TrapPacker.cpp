/*
 * Builds trap records from a payload and reads received ones back, keeping the trap part and the
 * discard part in one contiguous buffer. The constructors either pack through Pack or load bytes
 * and run Parse, and both routes set initialized only when they succeed, so callers test that flag
 * instead of a return value. trapData and discardInfo point into rawData and are valid only as
 * long as that buffer. Discard counts can be added later because packed and copied records keep
 * spare room behind rawLen.
 */
#include "libmdmonitor/transport/TrapPacker.h"

#include <cstring>
#include <new>

#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/transport/LittleEndian.h"

namespace libmdmonitor {

namespace {

constexpr int kMaxTrapKind = 8;

// Leaves raw null and capacity 0 when memory runs out, so a failed record claims no room.
bool AllocateRecord(uint8_t*& raw, size_t& capacity, size_t n) {
    raw = new (std::nothrow) uint8_t[n];
    capacity = raw ? n : 0;
    if (!raw) MDM_LOGE("TrapPacker: no memory for a [%zu] bytes record.", n);
    return raw != nullptr;
}

}  // namespace

TrapPacker::TrapPacker(TRAP_TYPE type, const uint8_t* data, size_t len) { Pack(type, data, len, nullptr, 0); }

// Ownership is cleared before Pack runs, because Pack chooses between allocating and using storage
// by that flag, and the destructor must not free the caller's bytes.
TrapPacker::TrapPacker(TRAP_TYPE type, const uint8_t* data, size_t len, uint8_t* storage, size_t capacity) {
    m_ownsRaw = false;
    Pack(type, data, len, storage, capacity);
}

bool TrapPacker::ValidTrapPart(TRAP_TYPE type, const uint8_t* data, size_t len) {
    if (data == nullptr || len < 1 || len > TRAP_MAX_PAYLOAD_LEN) return false;
    // Type 1 cannot be a trap kind: that byte marks a discard part in the record.
    if (type == 0 || type == 1 || type == 9) {
        MDM_LOGE("Invalid trap type: [%d]", static_cast<int>(type));
        return false;
    }
    // Values beyond the table cannot be written as a part kind.
    if (type < 0 || type > kMaxTrapKind) {
        MDM_LOGE("Invalid trap type: [%d]", static_cast<int>(type));
        return false;
    }
    return true;
}

// The length must already have passed ValidTrapPart, so it fits 32 bits. Type 3 with 300 bytes
// gives 03 2C 01 00 00.
void TrapPacker::WritePartHeader(TRAP_TYPE type, size_t len, uint8_t* out) {
    out[0] = static_cast<uint8_t>(type);
    PutLE32(out + 1, static_cast<uint32_t>(len));
    MDM_LOGD("After TrapPacker::TrapPacker: type: [%d], len: [%zu]", static_cast<int>(type), len);
}

// Entries are written first and the header last, once their number is known. Counts of 3 for type
// 2 and 1 for type 5 put entries at offsets 5 and 10, a header count of 2, and return 15. With no
// entries, out is left untouched.
size_t TrapPacker::WriteDiscardPart(const uint32_t (&counts)[TRAP_TYPE_SLOTS], uint8_t* out) {
    size_t n = TRAP_PART_HEADER_LEN;
    uint32_t entries = 0;
    for (size_t t = 0; t < TRAP_TYPE_SLOTS; ++t) {
        if (counts[t] == 0) continue;
        out[n] = static_cast<uint8_t>(t);
        PutLE32(out + n + 1, counts[t]);
        n += TRAP_DISCARD_ENTRY_LEN;
        ++entries;
    }
    if (entries == 0) return 0;
    out[0] = TRAP_PART_DISCARD;
    PutLE32(out + 1, entries);
    return n;
}

void TrapPacker::Pack(TRAP_TYPE type, const uint8_t* data, size_t len, uint8_t* storage, size_t capacity) {
    if (!ValidTrapPart(type, data, len)) return;
    // Room for a full discard part is demanded up front, since SetDiscardInfo appends in place and
    // never reallocates.
    const size_t needed = TRAP_PART_HEADER_LEN + len + TRAP_MAX_DISCARD_PART_LEN;
    if (m_ownsRaw) {
        if (!AllocateRecord(rawData, m_rawCapacity, needed)) return;
    } else {
        if (storage == nullptr || capacity < needed) {
            MDM_LOGE("TrapPacker: storage of [%zu] bytes cannot hold a [%zu] bytes record.", capacity, needed);
            return;
        }
        rawData = storage;
        m_rawCapacity = capacity;
    }
    std::memcpy(rawData + TRAP_PART_HEADER_LEN, data, len);
    rawLen = TRAP_PART_HEADER_LEN + len;
    trapData = rawData + TRAP_PART_HEADER_LEN;
    trapLen = len;
    trapType = type;
    WritePartHeader(type, len, rawData);
    initialized = true;
}

TrapPacker::TrapPacker(const uint8_t* raw, size_t len) {
    if (raw == nullptr || len == 0 || len > TRAP_MAX_RECORD_LEN) return;
    // Room for a discard part to be added to the received record.
    if (!AllocateRecord(rawData, m_rawCapacity, len + TRAP_MAX_DISCARD_PART_LEN)) return;
    std::memcpy(rawData, raw, len);
    rawLen = len;
    if (!Parse()) MDM_LOGE("Parse rawData failed.");
}

TrapPacker::TrapPacker(InPlace, const uint8_t* raw, size_t len) {
    m_ownsRaw = false;
    m_readOnly = true;
    if (raw == nullptr || len == 0 || len > TRAP_MAX_RECORD_LEN) return;
    rawData = const_cast<uint8_t*>(raw);  // never written: m_readOnly
    rawLen = len;
    m_rawCapacity = len;
    if (!Parse()) MDM_LOGE("Parse rawData failed.");
}

TrapPacker::~TrapPacker() {
    if (m_ownsRaw) delete[] rawData;
}

// Walks the parts from the front. For 02 03 00 00 00, three payload bytes, then a discard part
// with one entry, the trap part moves offset from 0 to 8, and the discard part's 5 body bytes end
// the record exactly at 18. On failure the pointers may already be set, so only initialized tells
// whether they count.
bool TrapPacker::Parse() {
    MDM_LOGD("TrapPacker::Parse");
    initialized = false;
    trapData = nullptr;
    trapLen = 0;
    discardInfo = nullptr;
    trapType = TRAP_TYPE_NONE;
    if (rawData == nullptr) return false;

    size_t offset = 0;
    while (offset < rawLen) {
        if (rawLen - offset < TRAP_PART_HEADER_LEN) return false;
        uint8_t* part = rawData + offset;
        const uint8_t kind = part[0];
        const uint32_t count = GetLE32(part + 1);
        uint8_t* body = part + TRAP_PART_HEADER_LEN;
        const size_t available = rawLen - offset - TRAP_PART_HEADER_LEN;
        if (kind == TRAP_PART_DISCARD) {
            // Widened to 64 bits: a count of 0x33333334 times 5 would wrap to 4 in 32 bits and
            // pass the bounds check.
            const uint64_t bodyLen = static_cast<uint64_t>(count) * TRAP_DISCARD_ENTRY_LEN;
            if (bodyLen > available) return false;
            discardInfo = part;
            for (uint32_t i = 0; i < count; ++i) {
                const uint8_t entryType = body[i * TRAP_DISCARD_ENTRY_LEN];
                if (entryType >= TRAP_TYPE_SLOTS) {
                    MDM_LOGE("Invalid discard info type: [%d]", entryType);
                    return false;
                }
            }
            MDM_LOGD("Parse discard info done! count = [%u]", count);
            if (bodyLen != available) {
                MDM_LOGE("Discard Info should be the last part in raw data.");
                return false;
            }
            offset = rawLen;
            continue;
        }
        if (count > available) return false;
        if (kind >= 2 && kind <= kMaxTrapKind) {
            trapType = static_cast<TRAP_TYPE>(kind);
            MDM_LOGD("Trap parsed: type: [%d], len: [%u]", kind, count);
        } else {
            // An unknown kind is not a failure: its payload is still exposed, with the type left
            // at TRAP_TYPE_NONE.
            trapType = TRAP_TYPE_NONE;
            MDM_LOGE("Unknown trap type: [%d], len: [%u]", kind, count);
        }
        trapData = body;
        trapLen = count;
        MDM_LOGD("Parse trap data done! len = [%zu]", trapLen);
        offset += TRAP_PART_HEADER_LEN + count;
    }
    MDM_LOGD("TrapPacker::Parse done!");
    initialized = true;
    return true;
}

// Overwrites the type's count instead of adding to it. On a 105-byte record without a discard
// part, the header goes at 105, the entry at 110, and rawLen becomes 115.
bool TrapPacker::SetDiscardInfo(TRAP_TYPE type, size_t count) {
    if (type < 0 || type > kMaxTrapKind || m_readOnly) return false;
    if (!initialized) {
        MDM_LOGE("TrapPacker was not initialized.");
        return false;
    }
    const uint32_t value = static_cast<uint32_t>(count);
    if (discardInfo == nullptr) {
        if (m_rawCapacity - rawLen < TRAP_PART_HEADER_LEN) return false;
        discardInfo = rawData + rawLen;
        discardInfo[0] = TRAP_PART_DISCARD;
        PutLE32(discardInfo + 1, 0);
        rawLen += TRAP_PART_HEADER_LEN;
    }
    const uint32_t entries = GetLE32(discardInfo + 1);
    uint8_t* entry = discardInfo + TRAP_PART_HEADER_LEN;
    for (uint32_t i = 0; i < entries; ++i, entry += TRAP_DISCARD_ENTRY_LEN) {
        if (entry[0] == static_cast<uint8_t>(type)) {
            PutLE32(entry + 1, value);
            return true;
        }
    }
    // The discard part is last, so a new entry goes at the end of the record.
    if (m_rawCapacity - rawLen < TRAP_DISCARD_ENTRY_LEN) return false;
    entry = rawData + rawLen;
    entry[0] = static_cast<uint8_t>(type);
    PutLE32(entry + 1, value);
    PutLE32(discardInfo + 1, entries + 1);
    rawLen += TRAP_DISCARD_ENTRY_LEN;
    return true;
}

// A result of 0 can mean no entry, a type out of range or an uninitialized record.
uint32_t TrapPacker::GetDiscardInfo(TRAP_TYPE type) const {
    const uint32_t entries = discardInfo ? GetLE32(discardInfo + 1) : 0;
    if (type < 0 || type > kMaxTrapKind || entries == 0) {
        MDM_LOGD("No discard count.");
        return 0;
    }
    if (!initialized) {
        MDM_LOGE("TrapPacker was not initialized.");
        return 0;
    }
    MDM_LOGD("Total discard count = [%u]", entries);
    const uint8_t* entry = discardInfo + TRAP_PART_HEADER_LEN;
    for (uint32_t i = 0; i < entries; ++i, entry += TRAP_DISCARD_ENTRY_LEN)
        if (entry[0] == static_cast<uint8_t>(type)) return GetLE32(entry + 1);
    return 0;
}

}  // namespace libmdmonitor
