// Member tables applied to the fixed-size entries of a record, where an entry counts as delivered when
// the fields its rows read are: the last entry of a record may end after its last field read. An entry is
// viewed cut to the delivered bytes without refusing the record; only a row reading past them makes the
// input yield nothing. (FillList, by contrast, needs every entry whole.)
#pragma once

#include <algorithm>
#include <cstddef>

#include "translators/common/AsnHelpers.h"
#include "translators/common/MemberTable.h"

namespace mdmi::form {

// Fills v from the rows over the entry of `size` bytes at `offset`. False: a field the rows read lies
// past the delivered bytes (the reader is then short), a row says nothing, or an allocation failed
// (r.failed()).
template <typename T, size_t N>
bool FillEntryRows(Reader& r, size_t offset, size_t size, T& v, const Row<T> (&rows)[N]) {
    if (!r.require(offset, 1)) return false;
    bool failed = false;
    Reader entry(r.translator(), r.data() + offset, std::min(size, r.size() - offset), &failed);
    const bool filled = FillRows(entry, v, rows);
    if (failed) return r.fail();
    if (!entry.ok()) r.require(offset, size);  // a field past the delivered bytes: the record is short
    return filled && entry.ok();
}

// One zeroed element per entry, `count` entries of `size` bytes from `first`, each filled from the rows.
// The walk stops at the first entry whose fields are not all delivered (nothing), so a count beyond the
// record allocates no more elements than the record holds entries.
template <typename E, typename List, size_t N>
bool FillEntryList(Reader& r, List& list, size_t first, size_t size, size_t count, const Row<E> (&rows)[N]) {
    for (size_t i = 0; i < count; ++i) {
        const size_t offset = first + i * size;
        if (!r.require(offset, 1)) return false;
        E* e = AppendNew<E>(list);
        if (e == nullptr) return r.fail();
        if (!FillEntryRows(r, offset, size, *e, rows)) return false;
    }
    return true;
}

}  // namespace mdmi::form
