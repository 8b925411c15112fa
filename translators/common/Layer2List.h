// Element lists of the layer-2 records (MAC transport blocks): one element per entry, each filled from
// its entry table. An entry is cut to the delivered bytes instead of refused whole, so the last entry
// needs only the fields its rows read, PDU bytes included.
#pragma once

#include <algorithm>
#include <cstddef>

#include "translators/common/Layer2Record.h"
#include "translators/common/MemberTable.h"

namespace mdmi::form {

// False: an entry row reads past the delivered bytes (nothing), or an allocation failed (r.failed()).
template <typename E, typename List, size_t N>
bool FillLayer2List(Reader& r, List& list, size_t entrySize, size_t count, const Row<E> (&rows)[N]) {
    for (size_t i = 0; i < count; ++i) {
        const size_t offset = layer2::kFirstEntry + i * entrySize;
        if (offset >= r.size()) return false;
        Reader entry = r.sub(offset, std::min(entrySize, r.size() - offset));
        E* e = AppendNew<E>(list);
        if (e == nullptr) return r.fail();
        if (!FillRows(entry, *e, rows) || !entry.ok()) return false;
    }
    return true;
}

}  // namespace mdmi::form
