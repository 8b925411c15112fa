// Token shapes of the layout description file: Numbers and NAME(ID).
#pragma once

#include <cstddef>
#include <cstdint>

namespace libmdmonitor {
namespace layout {

// An unsigned decimal as strtoull reads it; rejects trailing characters and the overflow value.
// Zero is accepted with a notice.
bool ParseNumber(const char* token, uint64_t& value);

// Splits NAME(ID...) in place: name ends at the first '(', the ID text between it and the next ')' is
// terminated there. False when either parenthesis is missing.
bool SplitNameWithID(char* token, const char*& name, size_t& nameLen, const char*& idText);

// SplitNameWithID followed by ParseNumber on the ID.
bool ParseNameWithID(char* token, const char*& name, size_t& nameLen, uint64_t& id);

}  // namespace layout
}  // namespace libmdmonitor
