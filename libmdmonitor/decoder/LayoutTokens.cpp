/*
 * Turns single tokens into numbers and names, with ParseNameWithID cutting NAME(ID) apart before
 * ParseNumber reads the ID. Nothing is copied: the name points into the caller's token and lasts
 * only as long as it.
 */
#include "libmdmonitor/decoder/LayoutTokens.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "libmdmonitor/core/MonitorLog.h"

namespace libmdmonitor {
namespace layout {

bool ParseNumber(const char* token, uint64_t& value) {
    if (token == nullptr) return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(token, &end, 10);
    // strtoull returns UINT64_MAX on overflow, so 18446744073709551615 itself is refused as well.
    // Text such as 12x fails on the character left over.
    if ((end != nullptr && *end != '\0') || v == UINT64_MAX) {
        MDM_LOGE("Failed to convert [%s] to uint64_t.", token);
        return false;
    }
    if (v == 0) MDM_LOGE("strtoull return 0 [%s] to uint64_t.", token);
    value = static_cast<uint64_t>(v);
    return true;
}

bool SplitNameWithID(char* token, const char*& name, size_t& nameLen, const char*& idText) {
    if (token == nullptr) return false;
    char* open = std::strchr(token, '(');
    if (open == nullptr) return false;
    char* close = std::strchr(open + 1, ')');
    if (close == nullptr) return false;
    *close = '\0';
    name = token;
    // The '(' is kept, so this length alone marks the end of the name.
    nameLen = static_cast<size_t>(open - token);
    idText = open + 1;
    return true;
}

bool ParseNameWithID(char* token, const char*& name, size_t& nameLen, uint64_t& id) {
    const char* idText = nullptr;
    return SplitNameWithID(token, name, nameLen, idText) && ParseNumber(idText, id);
}

}  // namespace layout
}  // namespace libmdmonitor
