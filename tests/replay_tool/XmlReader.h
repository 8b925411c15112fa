// A small reader of the XML that asn1c's XER encoder writes: elements, empty elements and character data
// with the five named entities and numeric character references. No attributes, comments or declarations:
// XER has none of them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "replay_tool/JsonReader.h"

namespace replay_test {

struct XmlElement {
    std::string tag;
    std::vector<XmlElement> children;
    std::string text;  // the character data directly inside, pieces joined
    // Blanks count as text, so an element holding just a line break is not empty.
    bool Empty() const { return children.empty() && text.empty(); }
};

// Recursive descent over one cursor, m_at: each step moves it past what it accepted, and the first
// false ends the whole read. The tree is filled in as it goes, so after a failure root may hold a
// partial result.
class XmlReader {
public:
    // False when text is not one element (blanks around it allowed).
    static bool Read(const std::string& text, XmlElement& root) {
        // Children and text are appended to root, not replaced, so pass a fresh element for each
        // read.
        XmlReader r(text);
        r.Blanks();
        if (!r.Element(root)) return false;
        r.Blanks();
        return r.m_at == text.size();
    }

private:
    explicit XmlReader(const std::string& text) : m_s(text) {}

    void Blanks() {
        while (m_at < m_s.size() && (m_s[m_at] == ' ' || m_s[m_at] == '\t' || m_s[m_at] == '\n' || m_s[m_at] == '\r')) ++m_at;
    }

    // Stops in front of the delimiter and leaves it to the caller: "<a/>" yields "a" with the
    // cursor on the slash. An empty name fails.
    bool Name(std::string& name) {
        const size_t start = m_at;
        while (m_at < m_s.size() && m_s[m_at] != '>' && m_s[m_at] != '/' && m_s[m_at] != '<' && m_s[m_at] != ' ') ++m_at;
        name = m_s.substr(start, m_at - start);
        return !name.empty();
    }

    bool Element(XmlElement& e) {
        if (m_at >= m_s.size() || m_s[m_at] != '<') return false;
        ++m_at;
        if (!Name(e.tag) || m_at >= m_s.size()) return false;
        if (m_s.compare(m_at, 2, "/>") == 0) {
            m_at += 2;
            return true;
        }
        if (m_s[m_at++] != '>') return false;
        for (;;) {
            if (m_at >= m_s.size()) return false;
            if (m_s.compare(m_at, 2, "</") == 0) {
                m_at += 2;
                std::string closing;
                // The closing name must match the innermost open element, so "<a><b></a>" fails
                // while reading b.
                if (!Name(closing) || closing != e.tag || m_at >= m_s.size() || m_s[m_at] != '>') return false;
                ++m_at;
                return true;
            }
            if (m_s[m_at] == '<') {
                e.children.emplace_back();
                // The reference to the new child stays valid during the recursion, which grows the
                // child's own vector and not this one.
                if (!Element(e.children.back())) return false;
            } else if (!CharacterData(e.text)) {
                return false;
            }
        }
    }

    // Up to the next '<'.
    bool CharacterData(std::string& out) {
        // The caller has ruled out '<' here, so each successful call consumes something and its
        // loop advances. In "x<b/>y" two calls add to the same text, giving "xy".
        while (m_at < m_s.size() && m_s[m_at] != '<') {
            if (m_s[m_at] != '&') {
                out += m_s[m_at++];
                continue;
            }
            const size_t semi = m_s.find(';', m_at);
            if (semi == std::string::npos) return false;
            const std::string ref = m_s.substr(m_at + 1, semi - m_at - 1);
            m_at = semi + 1;
            if (ref == "lt") out += '<';
            else if (ref == "gt") out += '>';
            else if (ref == "amp") out += '&';
            else if (ref == "quot") out += '"';
            else if (ref == "apos") out += '\'';
            else if (ref.size() > 1 && ref[0] == '#') {
                // "#x41" skips two characters and reads base 16, "#65" skips one and reads base
                // 10; both give 'A'.
                const bool hex = ref[1] == 'x';
                char* end = nullptr;
                const unsigned long cp = std::strtoul(ref.c_str() + (hex ? 2 : 1), &end, hex ? 16 : 10);
                // strtoul stops at the first character that is no digit, so "#6z" leaves end short
                // of the terminator and is refused.
                if (end == nullptr || *end != '\0') return false;
                AppendUtf8(static_cast<uint32_t>(cp), out);
            } else {
                return false;
            }
        }
        // Running out of input also lands here; Element then finds no closing tag and fails.
        return true;
    }

    const std::string& m_s;
    size_t m_at = 0;
};

}  // namespace replay_test
