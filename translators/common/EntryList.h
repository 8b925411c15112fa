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
// with it). False: the entries run past the delivered bytes (checked before any element is made), fill
// says nothing, or an allocation failed (r.failed()).
template <typename List, typename Fill>
bool FillEntries(Reader& r, List& list, size_t first, size_t size, size_t count, Fill&& fill) {
    if (count != 0 && !r.require(first, count * size)) return false;
    for (size_t i = 0; i < count; ++i) {
        Reader entry = r.sub(first + i * size, size);
        auto* element = AppendNew<ElementOf<List>>(list);
        if (element == nullptr) return r.fail();
        if (!fill(entry, *element) || !entry.ok()) return false;
    }
    return true;
}

}  // namespace mdmi::form
