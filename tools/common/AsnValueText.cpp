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
#include "base/HexText.h"
#include "base/Utf8.h"
#include "constr_CHOICE.h"
#include "constr_SEQUENCE.h"
#include "constr_SET_OF.h"
#include "tools/common/AsnTypeKind.h"

namespace {

void AppendHex(const uint8_t* bytes, size_t n, std::string& out) {
    const size_t at = out.size();
    out.resize(at + 2 * n);
    mdmi_base::WriteHex(bytes, n, &out[at], mdmi_base::kLowerHexDigits);
}

class Walker {
public:
    Walker(AsnTextStyle style, std::string& out) : m_json(style == AsnTextStyle::Json), m_out(out) {}

    void Value(asn_TYPE_descriptor_t* t, const void* v) {
        if (v == nullptr) {
            m_out += m_json ? "null" : "absent";
            return;
        }
        switch (AsnKindOf(t)) {
            case AsnKind::Sequence: return Sequence(t, v);
            case AsnKind::Choice: return Choice(t, v);
            case AsnKind::List: return List(t, v);
            case AsnKind::NativeInt: return NativeInt(t, *static_cast<const long*>(v));
            case AsnKind::BigInt: return BigInt(t, static_cast<const INTEGER_t*>(v));
            case AsnKind::Boolean: m_out += *static_cast<const BOOLEAN_t*>(v) ? "true" : "false"; return;
            case AsnKind::Utf8: {
                const auto* s = static_cast<const OCTET_STRING_t*>(v);
                return String(reinterpret_cast<const char*>(s->buf), s->buf ? static_cast<size_t>(s->size) : 0);
            }
            case AsnKind::Octets: {
                const auto* s = static_cast<const OCTET_STRING_t*>(v);
                return Octets(s->buf, s->buf ? static_cast<size_t>(s->size) : 0);
            }
            case AsnKind::Bits: return Bits(static_cast<const BIT_STRING_t*>(v));
            case AsnKind::Null: m_out += "null"; return;
            case AsnKind::Other: return Printed(t, v);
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
            const void* mv = AsnMemberValue(m, v);
            if (mv == nullptr && m.optional) continue;
            if (!first) m_out += m_json ? "," : ", ";
            first = false;
            Name(m.name);
            Value(m.type, mv);
            if (mv != nullptr && AsnHasNamedNumbers(m.type)) NumberName(m, mv);
        }
        // A PLMN also as the text people write it.
        if (AsnIsPlmn(t)) {
            m_out += m_json ? "," : ", ";
            Name(kAsnPlmnTextMember);
            std::string text;
            AppendPlmnText(t, v, text);
            String(text.data(), text.size());
        }
        m_out += m_json ? "}" : (first ? "}" : " }");
    }

    // The name the member's INTEGER type gives its number: a sibling member in JSON ("direction_text",
    // null for a number without a name), after the number in text ("1 (uplink)").
    void NumberName(const asn_TYPE_member_t& m, const void* v) {
        long number = 0;
        if (AsnKindOf(m.type) == AsnKind::NativeInt)
            number = *static_cast<const long*>(v);
        else if (asn_INTEGER2long(static_cast<const INTEGER_t*>(v), &number) != 0)
            return;
        const char* name = AsnNumberName(m.type, number);
        if (!m_json) {
            if (name != nullptr) {
                m_out += " (";
                m_out += name;
                m_out += ')';
            }
            return;
        }
        m_out += ",\"";
        m_out += m.name;
        m_out += kAsnTextSuffix;
        m_out += "\":";
        if (name != nullptr)
            AppendJsonString(name, std::strlen(name), m_out);
        else
            m_out += "null";
    }

    void Choice(asn_TYPE_descriptor_t* t, const void* v) {
        const int present = AsnChoicePresent(t, v);
        if (present < 1 || present > t->elements_count) {
            m_out += m_json ? "null" : "nothing";
            return;
        }
        const asn_TYPE_member_t& m = t->elements[present - 1];
        m_out += m_json ? "{" : "{ ";
        Name(m.name);
        Value(m.type, AsnMemberValue(m, v));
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
            size_t bad = 0;
            if (const size_t n = mdmi::Utf8SequenceLength(s + i, length - i, bad)) {
                i += n;
                continue;
            }
        }
        out.append(text + run, i - run);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else {
            char esc[6] = {'\\', 'u', '0', '0'};
            mdmi_base::WriteHex(&c, 1, esc + 4, mdmi_base::kLowerHexDigits);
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
