/*
 * Walks the text byte by byte, copying printable ASCII and well-formed multi-byte UTF-8 and
 * escaping the rest.
 */
#include "tools/common/PrintableText.h"

#include <cstdio>

namespace {

// The length of the well-formed UTF-8 sequence of two to four bytes at text[at], 0 when there is none.
size_t Utf8Sequence(const std::string& text, size_t at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    size_t n = 0;
    unsigned min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    if (at + n > text.size()) return 0;
    // Keeps the payload bits of the lead byte: five, four or three for lengths 2, 3 and 4. E2 82
    // AC starts as 2 and ends as 0x20AC.
    unsigned cp = lead & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[at + i]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (c & 0x3F);
    }
    // Refuses overlong forms (a value below min for its length), surrogates and values past the
    // Unicode range.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

std::string PrintableText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            // Doubled so that a literal backslash cannot be mistaken for the start of an escape.
            if (c == '\\') out += '\\';
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (c >= 0x80) {
            const size_t n = Utf8Sequence(text, i);
            if (n != 0) {
                out.append(text, i, n);
                i += n;
                continue;
            }
        }
        // A byte that starts no valid sequence is escaped alone, and scanning resumes at the next
        // one, so a good character after a stray byte survives.
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
        ++i;
    }
    return out;
}
