// The layer-2 records of the modem (MAC uplink 0x7084 and downlink 0x7083, RLC 0x7089, PDCP 0x708F): one
// little-endian header word with the version fields and the entry count, then fixed-size entries from
// offset 4. Read by the OTA message translators, the MAC transport block translators and the RLC UM data
// PDU translators alike.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "base/RecordReader.h"

namespace mdmi {

namespace layer2 {
constexpr uint16_t kMacDownlinkRecord = 0x7083;
constexpr uint16_t kMacUplinkRecord = 0x7084;
constexpr uint16_t kRlcRecord = 0x7089;
constexpr uint16_t kPdcpRecord = 0x708F;
// Entries start after the header word.
constexpr size_t kFirstEntry = 4;
// Entry sizes.
constexpr size_t kMacDownlinkEntry = 48, kMacUplinkEntry = 44, kRlcEntry = 28, kPdcpEntry = 11;
}  // namespace layer2

// The header word: w[14-19] release, w[20-23] major and w[8-13] minor version, w[24-28] entry count.
struct Layer2Header {
    long release, major, minor;
    size_t entries;
};

inline Layer2Header ReadLayer2Header(RecordReader& r) {
    const uint32_t w = r.u32(0);
    return {static_cast<long>(bits(w, 14, 19)), static_cast<long>(bits(w, 20, 23)),
            static_cast<long>(bits(w, 8, 13)), static_cast<size_t>(bits(w, 24, 28))};
}

// The entries of a layer-2 record, each entrySize bytes from offset 4. An entry is read through a reader
// of its own, cut to the delivered bytes: the last entry needs only the fields read from it (and its PDU
// bytes), not its whole fixed size.
class Layer2Entries {
public:
    Layer2Entries(RecordReader& record, size_t entrySize)
        : m_record(&record), m_header(ReadLayer2Header(record)), m_entrySize(entrySize) {}

    const Layer2Header& header() const { return m_header; }
    // False when the record ends inside the header word.
    bool headerRead() const { return m_record->ok(); }
    size_t count() const { return m_header.entries; }
    size_t entrySize() const { return m_entrySize; }
    // Offset of entry i in the record.
    size_t offset(size_t i) const { return layer2::kFirstEntry + i * m_entrySize; }
    // A reader over the delivered bytes of entry i; a field beyond them marks that reader short, not the
    // record.
    RecordReader entry(size_t i) const {
        const size_t at = offset(i);
        if (at >= m_record->size()) return RecordReader(nullptr, 0);
        return RecordReader(m_record->data() + at, std::min(m_entrySize, m_record->size() - at));
    }

private:
    RecordReader* m_record;
    Layer2Header m_header;
    size_t m_entrySize;
};

// The version members every layer-2 message element carries.
template <typename Element>
void SetLayer2Versions(Element& e, const Layer2Header& h) {
    e.releaseVersion = h.release;
    e.majorVersion = h.major;
    e.minorVersion = h.minor;
}

}  // namespace mdmi
