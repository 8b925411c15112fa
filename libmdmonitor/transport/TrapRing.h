// The sender's ring of trap raw records, written and read in place. A record goes in whole or not at all, in
// pieces straight from the producer's bytes, and is taken out as one or two spans of the ring itself, which
// stay untouched until the record is released after its delivery. Each record starts with its trap part's
// kind and length (a discard part, kind 1, only ever follows a trap part), so a record's end is read from its
// headers, never searched for.
//
// The room for records is counted as in CircularBufEx: a ring of N bytes holds N - 1 bytes of records, and a
// record taken out no longer counts. The record being delivered lives in extra room behind the N bytes, so
// that taking a record out frees its room for the producer at once, as a copied-out record would.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace libmdmonitor {

class TrapRing {
public:
    // Room for `capacity` - 1 bytes of records, plus one taken record of at most `largestRecord` bytes. An
    // allocation that fails leaves a ring without storage (ok() false), which refuses every record.
    TrapRing(size_t capacity, size_t largestRecord);

    TrapRing(const TrapRing&) = delete;
    TrapRing& operator=(const TrapRing&) = delete;

    bool ok() const { return m_data != nullptr; }
    bool Empty() const { return m_used == 0; }
    size_t Used() const { return m_used; }
    size_t FreeSpace() const { return m_capacity == 0 ? 0 : m_capacity - 1 - m_used; }

    // Appends one record given as pieces (the first starts with the trap part's header). False (nothing
    // stored) when it does not fit.
    bool Put(const iovec* pieces, int count);
    // Takes the oldest record out as one or two spans and gives its length (0: the ring is empty, or a
    // record is still taken). The spans stay valid until Release().
    size_t Take(iovec (&spans)[2], int& count);
    void Release();

private:
    size_t Wrap(size_t offset) const { return offset % m_size; }
    uint8_t At(size_t offset) const { return m_data[Wrap(m_head + offset)]; }
    uint32_t LE32At(size_t offset) const;

    std::unique_ptr<uint8_t[]> m_data;
    size_t m_capacity = 0;  // the counted room
    size_t m_size = 0;      // the array: the counted room and one taken record
    size_t m_head = 0;      // start of the taken record, or of the oldest record when none is taken
    size_t m_taken = 0;
    size_t m_used = 0;      // bytes of records behind the taken one
};

}  // namespace libmdmonitor
