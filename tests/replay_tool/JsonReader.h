// A small JSON reader for checking the tool's output: values as a tree, numbers kept as their text, strings
// with their escapes resolved to UTF-8. Anything that is not strict JSON fails the read.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace replay_test {

// Parses JSON text by recursive descent into a tree of JsonValue nodes. Read sets a reader on the
// caller's text; Value picks a parser by the first character, and Array and Object call Value
// again for each child. All of them share one position, m_at, which only moves forward, so a
// failure at any depth returns false up the whole chain with no second attempt. The tree may then
// be partly filled and is of use only after true. Children are appended, so Read expects a fresh
// JsonValue.
struct JsonValue {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool boolean = false;
    std::string text;  // Number: as written; String: the decoded text
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;  // in the order written

    // The member of an object; null when there is none.
    const JsonValue* Member(const std::string& name) const {
        // Duplicate names all stay in members, and the first one written wins here. A value that
        // is not an object has no members and gives null too.
        for (const auto& m : members)
            if (m.first == name) return &m.second;
        return nullptr;
    }
};

// Appends the code point as UTF-8.
inline void AppendUtf8(uint32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // Shifts bind tighter than & and |. For 0x20AC the three bytes are 0xE0 | 0x02 = E2, 0x80
        // | 0x02 = 82 and 0x80 | 0x2C = AC.
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

class JsonReader {
public:
    // False when text is not one JSON value (blanks around it allowed).
    static bool Read(const std::string& text, JsonValue& value) {
        JsonReader r(text);
        if (!r.Value(value)) return false;
        r.Blanks();
        // Anything left but blanks fails the read: "1 2" is refused although its first value
        // parsed.
        return r.m_at == text.size();
    }

private:
    explicit JsonReader(const std::string& text) : m_s(text) {}

    void Blanks() {
        while (m_at < m_s.size() && (m_s[m_at] == ' ' || m_s[m_at] == '\t' || m_s[m_at] == '\n' || m_s[m_at] == '\r')) ++m_at;
    }
    // Blanks are skipped even when c does not follow, but c itself is passed only on a match, so a
    // caller can try another character next.
    bool Take(char c) {
        Blanks();
        if (m_at < m_s.size() && m_s[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    bool Word(const char* w) {
        const std::string word(w);
        // compare clips at the end of the text, so a cut-off "nul" simply differs. What follows
        // the word is left to the caller: the x of "nullx" fails the next Take or the end check in
        // Read.
        if (m_s.compare(m_at, word.size(), word) != 0) return false;
        m_at += word.size();
        return true;
    }

    bool Value(JsonValue& v) {
        Blanks();
        if (m_at >= m_s.size()) return false;
        const char c = m_s[m_at];
        if (c == '{') return Object(v);
        if (c == '[') return Array(v);
        if (c == '"') {
            v.kind = JsonValue::String;
            return String(v.text);
        }
        if (Word("null")) {
            v.kind = JsonValue::Null;
            return true;
        }
        for (const bool b : {true, false}) {
            if (Word(b ? "true" : "false")) {
                v.kind = JsonValue::Bool;
                v.boolean = b;
                return true;
            }
        }
        return Number(v);
    }

    bool Digits(size_t& count) {
        count = 0;
        while (m_at < m_s.size() && m_s[m_at] >= '0' && m_s[m_at] <= '9') ++m_at, ++count;
        return count > 0;
    }

    bool Number(JsonValue& v) {
        const size_t start = m_at;
        if (m_at < m_s.size() && m_s[m_at] == '-') ++m_at;
        const size_t first = m_at;
        size_t count = 0;
        // 007 is refused with count 3 and a leading 0, while 0 alone has count 1 and passes. A
        // fraction may start with zeros, as in 0.05.
        if (!Digits(count) || (count > 1 && m_s[first] == '0')) return false;
        if (m_at < m_s.size() && m_s[m_at] == '.') {
            ++m_at;
            if (!Digits(count)) return false;
        }
        v.kind = JsonValue::Number;
        v.text = m_s.substr(start, m_at - start);
        return true;
    }

    bool String(std::string& out) {
        if (!Take('"')) return false;
        out.clear();
        while (m_at < m_s.size()) {
            // Unsigned, because where char is signed the UTF-8 bytes from 0x80 up would be
            // negative and fail the control character check below.
            const unsigned char c = static_cast<unsigned char>(m_s[m_at++]);
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (m_at >= m_s.size()) return false;
            const char e = m_s[m_at++];
            switch (e) {
                case '"': case '\\': case '/': out += e; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    if (m_at + 4 > m_s.size()) return false;
                    uint32_t cp = 0;
                    for (int i = 0; i < 4; ++i) {
                        const char h = m_s[m_at++];
                        cp <<= 4;
                        if (h >= '0' && h <= '9') cp |= static_cast<uint32_t>(h - '0');
                        else if (h >= 'a' && h <= 'f') cp |= static_cast<uint32_t>(h - 'a' + 10);
                        else if (h >= 'A' && h <= 'F') cp |= static_cast<uint32_t>(h - 'A' + 10);
                        else return false;
                    }
                    AppendUtf8(cp, out);
                    break;
                }
                default: return false;
            }
        }
        return false;
    }

    bool Array(JsonValue& v) {
        v.kind = JsonValue::Array;
        Take('[');
        // The empty array is settled first, since from here on each comma needs a value behind it:
        // [1,] fails when Value meets the bracket.
        if (Take(']')) return true;
        do {
            v.items.emplace_back();
            if (!Value(v.items.back())) return false;
        } while (Take(','));
        return Take(']');
    }

    bool Object(JsonValue& v) {
        v.kind = JsonValue::Object;
        Take('{');
        if (Take('}')) return true;
        do {
            std::string name;
            Blanks();
            if (!String(name) || !Take(':')) return false;
            // The value is parsed in place. Nested values grow their own vectors, so the reference
            // passed to Value stays valid.
            v.members.emplace_back(std::move(name), JsonValue());
            if (!Value(v.members.back().second)) return false;
        } while (Take(','));
        return Take('}');
    }

    // Not a copy: the text must outlive the reader, which Read ensures by keeping the reader
    // local.
    const std::string& m_s;
    size_t m_at = 0;
};

}  // namespace replay_test
