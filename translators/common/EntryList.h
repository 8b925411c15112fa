// Lists (SEQUENCE OF) whose elements need a little logic of their own (a CHOICE, a nested list, a member
// from the record header): one element per entry, filled by a function instead of a member table.
#pragma once

#include <cstddef>
#include <type_traits>

#include "translators/common/AsnHelpers.h"
#include "translators/common/MemberTable.h"

namespace mdmi::form {

// The element type of an asn1c list.
template <typename List>
using ElementOf = std::remove_pointer_t<std::remove_reference_t<decltype(*std::declval<List&>().array)>>;

// `count` entries of `size` bytes from `first`, each given to fill(entry, element) with a reader over its
// own bytes and a zeroed element already on the list (so that a failed nested allocation is released
// with it). An entry cut by the end of the delivered bytes is handed over cut: it fails only if fill reads
// a field past that end, so the last entry needs only the fields fill reads. False: an entry has no byte
// delivered, a field read lies past the delivered bytes, fill says nothing, or an allocation failed
// (r.failed()).
template <typename List, typename Fill>
bool FillEntries(Reader& r, List& list, size_t first, size_t size, size_t count, Fill&& fill) {
    for (size_t i = 0; i < count; ++i) {
        const size_t at = first + i * size;
        if (at >= r.size()) return r.require(at, size);  // marks the reader short
        Reader entry = r.sub(at, r.has(at, size) ? size : r.size() - at);
        auto* element = AppendNew<ElementOf<List>>(list);
        if (element == nullptr) return r.fail();
        if (!fill(entry, *element) || !entry.ok()) return false;
    }
    return true;
}

}  // namespace mdmi::form
