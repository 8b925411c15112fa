/*
 * Escapes text for HTML content and quoted attributes in one pass over the bytes, appending to the
 * caller's string and leaving valid UTF-8 as it is.
 */
#include "tools/report/HtmlText.h"

#include <cstdint>
#include <cstdio>

#include "base/Utf8.h"

void AppendHtml(std::string& out, const std::string& text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = s[i];
        switch (c) {
            case '&': out += "&amp;"; ++i; continue;
            case '<': out += "&lt;"; ++i; continue;
            case '>': out += "&gt;"; ++i; continue;
            case '"': out += "&quot;"; ++i; continue;
            case '\'': out += "&#39;"; ++i; continue;
            default: break;
        }
        if (c >= 0x80) {
            size_t bad = 0;
            // A length of 0 falls through to the escape below, which takes this one byte, so
            // decoding starts again at the very next one.
            if (const size_t n = mdmi::Utf8SequenceLength(s + i, text.size() - i, bad)) {
                out.append(text, i, n);
                i += n;
                continue;
            }
        }
        if (c >= 0x80 || (c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) {
            // Four characters and the terminator fit: 0x1b becomes \x1b.
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
}

std::string Html(const std::string& text) {
    std::string out;
    AppendHtml(out, text);
    return out;
}
