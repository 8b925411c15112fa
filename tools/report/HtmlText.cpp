#include "tools/report/HtmlText.h"

#include <cstdint>
#include <cstdio>

namespace {

// Length of the UTF-8 sequence at s (n bytes left), 0 when none starts there.
size_t Utf8Length(const unsigned char* s, size_t n) {
    size_t len = 0;
    uint32_t cp = 0;
    if (s[0] >= 0xC2 && s[0] <= 0xDF) { len = 2; cp = s[0] & 0x1F; }
    else if (s[0] >= 0xE0 && s[0] <= 0xEF) { len = 3; cp = s[0] & 0x0F; }
    else if (s[0] >= 0xF0 && s[0] <= 0xF4) { len = 4; cp = s[0] & 0x07; }
    else return 0;
    if (len > n) return 0;
    for (size_t i = 1; i < len; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (s[i] & 0x3F);
    }
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    return len;
}

}  // namespace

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
            if (const size_t n = Utf8Length(s + i, text.size() - i)) {
                out.append(text, i, n);
                i += n;
                continue;
            }
        }
        if (c >= 0x80 || (c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) {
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
