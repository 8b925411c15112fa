#include "tools/common/AsnValueText.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "BIT_STRING.h"
#include "BOOLEAN.h"
#include "INTEGER.h"
#include "NULL.h"
#include "NativeEnumerated.h"
#include "NativeInteger.h"
#include "OCTET_STRING.h"
#include "UTF8String.h"
#include "asn_SET_OF.h"
#include "constr_CHOICE.h"
#include "constr_SEQUENCE.h"
#include "constr_SET_OF.h"

namespace {

enum class Kind { Sequence, Choice, List, NativeInt, BigInt, Boolean, Utf8, Octets, Bits, Null, Other };

int Discard(const void*, size_t, void*) { return 0; }

bool IsBaseKind(const asn_TYPE_descriptor_t* t) {
    asn_struct_print_f* p = t->print_struct;
    return p == SEQUENCE_print || p == CHOICE_print || p == SET_OF_print || p == NativeInteger_print ||
           p == INTEGER_print || p == BOOLEAN_print || p == UTF8String_print || p == OCTET_STRING_print_utf8 ||
           p == OCTET_STRING_print || p == BIT_STRING_print || p == NULL_print;
}

// A type defined as another type starts with wrappers that copy the base's operations into its descriptor
// on first use; printing nothing through it once does that copy, after which the base kind shows.
Kind KindOf(asn_TYPE_descriptor_t* t) {
    if (!IsBaseKind(t) && t->print_struct != nullptr) t->print_struct(t, nullptr, 0, Discard, nullptr);
    asn_struct_print_f* p = t->print_struct;
    if (p == SEQUENCE_print) return Kind::Sequence;
    if (p == CHOICE_print) return Kind::Choice;
    if (p == SET_OF_print) return Kind::List;
    if (p == NativeInteger_print) return Kind::NativeInt;
    if (p == INTEGER_print) return Kind::BigInt;
    if (p == BOOLEAN_print) return Kind::Boolean;
    if (p == UTF8String_print || p == OCTET_STRING_print_utf8) return Kind::Utf8;
    if (p == OCTET_STRING_print) return Kind::Octets;
    if (p == BIT_STRING_print) return Kind::Bits;
    if (p == NULL_print) return Kind::Null;
    return Kind::Other;
}

// The member's value inside its container; null when an optional pointer member is absent.
const void* MemberValue(const asn_TYPE_member_t& m, const void* container) {
    const char* at = static_cast<const char*>(container) + m.memb_offset;
    if (m.flags & ATF_POINTER) return *reinterpret_cast<const void* const*>(at);
    return at;
}

int ChoicePresent(const asn_TYPE_descriptor_t* t, const void* value) {
    const auto* specs = static_cast<const asn_CHOICE_specifics_t*>(t->specifics);
    if (specs == nullptr) return 0;
    const char* at = static_cast<const char*>(value) + specs->pres_offset;
    switch (specs->pres_size) {
        case 1: { int8_t v; std::memcpy(&v, at, 1); return v; }
        case 2: { int16_t v; std::memcpy(&v, at, 2); return v; }
        case 4: { int32_t v; std::memcpy(&v, at, 4); return v; }
        case 8: { int64_t v; std::memcpy(&v, at, 8); return static_cast<int>(v); }
        default: return 0;
    }
}

void AppendHex(const uint8_t* bytes, size_t n, std::string& out) {
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < n; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 0x0F]);
    }
}

class Walker {
public:
    Walker(AsnTextStyle style, std::string& out) : m_json(style == AsnTextStyle::Json), m_out(out) {}

    void Value(asn_TYPE_descriptor_t* t, const void* v) {
        if (v == nullptr) {
            m_out += m_json ? "null" : "absent";
            return;
        }
        switch (KindOf(t)) {
            case Kind::Sequence: return Sequence(t, v);
            case Kind::Choice: return Choice(t, v);
            case Kind::List: return List(t, v);
            case Kind::NativeInt: return NativeInt(t, *static_cast<const long*>(v));
            case Kind::BigInt: return BigInt(t, static_cast<const INTEGER_t*>(v));
            case Kind::Boolean: m_out += *static_cast<const BOOLEAN_t*>(v) ? "true" : "false"; return;
            case Kind::Utf8: {
                const auto* s = static_cast<const OCTET_STRING_t*>(v);
                return String(reinterpret_cast<const char*>(s->buf), s->buf ? static_cast<size_t>(s->size) : 0);
            }
            case Kind::Octets: {
                const auto* s = static_cast<const OCTET_STRING_t*>(v);
                return Octets(s->buf, s->buf ? static_cast<size_t>(s->size) : 0);
            }
            case Kind::Bits: return Bits(static_cast<const BIT_STRING_t*>(v));
            case Kind::Null: m_out += "null"; return;
            case Kind::Other: return Printed(t, v);
        }
    }

private:
    void Name(const char* name) {
        if (m_json) {
            AppendJsonString(name, std::strlen(name), m_out);
            m_out += ':';
        } else {
            m_out += name;
            m_out += ": ";
        }
    }

    void Sequence(asn_TYPE_descriptor_t* t, const void* v) {
        m_out += m_json ? "{" : "{ ";
        bool first = true;
        for (int i = 0; i < t->elements_count; ++i) {
            const asn_TYPE_member_t& m = t->elements[i];
            const void* mv = MemberValue(m, v);
            if (mv == nullptr && m.optional) continue;
            if (!first) m_out += m_json ? "," : ", ";
            first = false;
            Name(m.name);
            Value(m.type, mv);
        }
        m_out += m_json ? "}" : (first ? "}" : " }");
    }

    void Choice(asn_TYPE_descriptor_t* t, const void* v) {
        const int present = ChoicePresent(t, v);
        if (present < 1 || present > t->elements_count) {
            m_out += m_json ? "null" : "nothing";
            return;
        }
        const asn_TYPE_member_t& m = t->elements[present - 1];
        m_out += m_json ? "{" : "{ ";
        Name(m.name);
        Value(m.type, MemberValue(m, v));
        m_out += m_json ? "}" : " }";
    }

    void List(asn_TYPE_descriptor_t* t, const void* v) {
        const auto* list = static_cast<const asn_anonymous_set_*>(v);
        asn_TYPE_descriptor_t* element = t->elements_count > 0 ? t->elements[0].type : nullptr;
        m_out += '[';
        for (int i = 0; element != nullptr && i < list->count; ++i) {
            if (i > 0) m_out += m_json ? "," : ", ";
            Value(element, list->array[i]);
        }
        m_out += ']';
    }

    void NativeInt(const asn_TYPE_descriptor_t* t, long value) {
        const auto* specs = static_cast<const asn_INTEGER_specifics_t*>(t->specifics);
        if (t->xer_encoder == NativeEnumerated_encode_xer && specs != nullptr) {
            if (const asn_INTEGER_enum_map_t* e = INTEGER_map_value2enum(const_cast<asn_INTEGER_specifics_t*>(specs), value)) {
                if (m_json)
                    AppendJsonString(e->enum_name, e->enum_len, m_out);
                else
                    m_out.append(e->enum_name, e->enum_len);
                return;
            }
        }
        char text[24];
        const std::to_chars_result r = specs != nullptr && specs->field_unsigned
                                           ? std::to_chars(text, text + sizeof text, static_cast<unsigned long>(value))
                                           : std::to_chars(text, text + sizeof text, value);
        m_out.append(text, r.ptr);
    }

    void BigInt(const asn_TYPE_descriptor_t* t, const INTEGER_t* v) {
        long value = 0;
        if (asn_INTEGER2long(v, &value) == 0) return NativeInt(t, value);
        // Beyond 64 bits: the two's complement bytes.
        std::string hex = "0x";
        AppendHex(v->buf, v->buf ? static_cast<size_t>(v->size) : 0, hex);
        if (m_json)
            AppendJsonString(hex.data(), hex.size(), m_out);
        else
            m_out += hex;
    }

    void String(const char* s, size_t n) {
        if (m_json) return AppendJsonString(s, n, m_out);
        m_out += '"';
        for (size_t i = 0; i < n; ++i) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if (c == '"' || c == '\\') {
                m_out += '\\';
                m_out += static_cast<char>(c);
            } else if (c < 0x20 || c == 0x7F) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\x%02x", c);
                m_out += esc;
            } else {
                m_out += static_cast<char>(c);
            }
        }
        m_out += '"';
    }

    void Octets(const uint8_t* bytes, size_t n) {
        if (m_json) m_out += '"';
        if (!m_json) m_out += "0x";
        AppendHex(bytes, n, m_out);
        if (m_json) m_out += '"';
    }

    void Bits(const BIT_STRING_t* v) {
        const size_t bytes = v->buf ? static_cast<size_t>(v->size) : 0;
        const int unused = bytes > 0 && v->bits_unused > 0 && v->bits_unused < 8 ? v->bits_unused : 0;
        const size_t count = bytes * 8 - static_cast<size_t>(unused);
        m_out += m_json ? "\"" : "'";
        for (size_t i = 0; i < count; ++i) m_out += (v->buf[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
        m_out += m_json ? "\"" : "'B";
    }

    // A kind the walk does not know: asn1c's own printing, as a string.
    void Printed(asn_TYPE_descriptor_t* t, const void* v) {
        std::string text;
        if (t->print_struct != nullptr) {
            t->print_struct(t, v, 0,
                            [](const void* p, size_t n, void* key) {
                                static_cast<std::string*>(key)->append(static_cast<const char*>(p), n);
                                return 0;
                            },
                            &text);
        }
        String(text.data(), text.size());
    }

    bool m_json;
    std::string& m_out;
};

// Length of the UTF-8 sequence starting at s (at most n bytes), 0 when it is not valid UTF-8.
size_t Utf8Length(const unsigned char* s, size_t n) {
    const unsigned char c = s[0];
    size_t len = 0;
    uint32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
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

void AppendJsonString(const char* text, size_t length, std::string& out) {
    if (text == nullptr || length == 0) {
        out += "\"\"";
        return;
    }
    out += '"';
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    size_t run = 0;  // start of the bytes copied as they stand
    for (size_t i = 0; i < length;) {
        const unsigned char c = s[i];
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            if (const size_t n = Utf8Length(s + i, length - i)) {
                i += n;
                continue;
            }
        }
        out.append(text + run, i - run);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else {
            static const char digits[] = "0123456789abcdef";
            const char esc[6] = {'\\', 'u', '0', '0', digits[c >> 4], digits[c & 0x0F]};
            out.append(esc, sizeof esc);
        }
        run = ++i;
    }
    out.append(text + run, length - run);
    out += '"';
}

void AppendAsnValue(asn_TYPE_descriptor_t* type, const void* value, AsnTextStyle style, std::string& out) {
    if (type == nullptr) {
        out += "null";
        return;
    }
    Walker(style, out).Value(type, value);
}
