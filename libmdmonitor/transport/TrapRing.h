// The sender's ring of trap raw records, written and read in place. A record goes in whole or not at all, in
// pieces straight from the producer's bytes, and is taken out as one or two spans of the ring itself, which
// stay untouched until the record is released after its delivery. Each record starts with its trap part's
// kind and length (a discard part, kind 1, only ever follows a trap part), so a record's end is read from its
// headers, never searched for.
//
// The room for records is counted as in CircularBufEx: a ring of N bytes holds N - 1 bytes of records, and a
// record taken out no longer counts. The records being delivered live in extra room behind the N bytes, so
// that taking a record out frees its room for the producer at once, as a copied-out record would.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace libmdmonitor {

class TrapRing {
public:
    // Room for `capacity` - 1 bytes of records, plus `takenRoom` bytes of taken records (at least the largest
    // record: more than one is taken only while they fit in it). An
    // allocation that fails leaves a ring without storage (ok() false), which refuses every record.
    TrapRing(size_t capacity, size_t takenRoom);

    TrapRing(const TrapRing&) = delete;
    TrapRing& operator=(const TrapRing&) = delete;

    bool ok() const { return m_data != nullptr; }
    bool Empty() const { return m_used == 0; }
    size_t Used() const { return m_used; }
    size_t FreeSpace() const { return m_capacity == 0 ? 0 : m_capacity - 1 - m_used - m_reserved; }

    // Appends one record given as pieces (the first starts with the trap part's header). False (nothing
    // stored) when it does not fit.
    bool Put(const iovec* pieces, int count);
    // Put in two steps, for a large record copied without the owner's lock: Reserve (under it) hands out
    // the record's room, Fill (without it) copies the pieces there, Commit (under it again) makes the
    // record visible to Take. One reservation at a time.
    bool Reserve(size_t len, size_t& at);
    void Fill(size_t at, const iovec* pieces, int count);
    void Commit(size_t len);
    // Takes the oldest records out, at most `maxRecords` and, beyond the first, no more than `maxBytes` in
    // all: their lengths go to `lengths`, their bytes (back to back) are one or two spans. Gives the number
    // of records (0: the ring is empty, or records are still taken). The spans stay valid until Release().
    int Take(int maxRecords, size_t maxBytes, size_t* lengths, iovec (&spans)[2], int& spanCount);
    void Release();

private:
    size_t Wrap(size_t offset) const { return offset % m_size; }
    uint8_t At(size_t offset) const { return m_data[Wrap(m_head + offset)]; }
    uint32_t LE32At(size_t offset) const;
    // The length of the record at `offset` from the head, of the `left` bytes written from there on.
    size_t RecordAt(size_t offset, size_t left) const;

    std::unique_ptr<uint8_t[]> m_data;
    size_t m_capacity = 0;  // the counted room
    size_t m_size = 0;      // the array: the counted room and the room for taken records
    size_t m_takenRoom = 0;
    size_t m_head = 0;      // start of the taken record, or of the oldest record when none is taken
    size_t m_taken = 0;
    size_t m_used = 0;      // bytes of records behind the taken one
    size_t m_reserved = 0;  // bytes being filled behind those
};

}  // namespace libmdmonitor
