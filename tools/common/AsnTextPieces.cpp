/*
 * Writes single values and names onto the caller's string in JSON or plain text. The pieces keep
 * no track of nesting, so the caller must place braces, names and separators in order.
 * IntegerBytes hands over to Integer whenever the number fits, which keeps wide and native
 * integers alike.
 */
#include "tools/common/AsnTextPieces.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "INTEGER.h"
#include "NativeEnumerated.h"
#include "base/HexText.h"
#include "tools/common/AsnTypeKind.h"

namespace {

void AppendHex(const uint8_t* bytes, size_t n, std::string& out) {
    const size_t at = out.size();
    // Sized first, then filled in place, two digits to a byte.
    out.resize(at + 2 * n);
    mdmi_base::WriteHex(bytes, n, &out[at], mdmi_base::kLowerHexDigits);
}

}  // namespace

void AsnTextPieces::Name(const char* name) {
    if (m_json) {
        AppendJsonString(name, std::strlen(name), m_out);
        m_out += ':';
    } else {
        m_out += name;
        m_out += ": ";
    }
}

void AsnTextPieces::Integer(const asn_TYPE_descriptor_t* t, long value) {
    const auto* specs = static_cast<const asn_INTEGER_specifics_t*>(t->specifics);
    // ENUMERATED shares its printer with the native INTEGER, so the XER encoder tells them apart.
    // A number the enumeration does not list falls through to digits.
    if (t->xer_encoder == NativeEnumerated_encode_xer && specs != nullptr) {
        if (const asn_INTEGER_enum_map_t* e = INTEGER_map_value2enum(const_cast<asn_INTEGER_specifics_t*>(specs), value)) {
            if (m_json)
                AppendJsonString(e->enum_name, e->enum_len, m_out);
            else
                m_out.append(e->enum_name, e->enum_len);
            return;
        }
    }
    // The longest results, the smallest signed and the largest unsigned 64-bit number, take 20
    // characters; to_chars adds no terminator.
    char text[24];
    const std::to_chars_result r = specs != nullptr && specs->field_unsigned
                                       ? std::to_chars(text, text + sizeof text, static_cast<unsigned long>(value))
                                       : std::to_chars(text, text + sizeof text, value);
    m_out.append(text, r.ptr);
}

void AsnTextPieces::IntegerBytes(const asn_TYPE_descriptor_t* t, const uint8_t* bytes, size_t n) {
    INTEGER_t v{};
    v.buf = const_cast<uint8_t*>(bytes);
    v.size = static_cast<int>(n);
    long value = 0;
    if (asn_INTEGER2long(&v, &value) == 0) return Integer(t, value);
    // Beyond 64 bits: the two's complement bytes.
    std::string hex = "0x";
    // The nine bytes 01 00 00 00 00 00 00 00 00 do not fit and give 0x010000000000000000.
    AppendHex(bytes, bytes != nullptr ? n : 0, hex);
    if (m_json)
        AppendJsonString(hex.data(), hex.size(), m_out);
    else
        m_out += hex;
}

void AsnTextPieces::NumberName(const char* member, const char* name) {
    if (!m_json) {
        if (name != nullptr) {
            m_out += " (";
            m_out += name;
            m_out += ')';
        }
        return;
    }
    m_out += ",\"";
    m_out += member;
    m_out += kAsnTextSuffix;
    m_out += "\":";
    if (name != nullptr)
        AppendJsonString(name, std::strlen(name), m_out);
    else
        m_out += "null";
}

void AsnTextPieces::String(const char* s, size_t n) {
    if (m_json) return AppendJsonString(s, n, m_out);
    m_out += '"';
    for (size_t i = 0; i < n; ++i) {
        // Unsigned, so that bytes from 0x80 up are not taken for control characters: UTF-8 passes
        // through unchanged, while a line feed becomes \x0a.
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

void AsnTextPieces::Octets(const uint8_t* bytes, size_t n) {
    m_out += m_json ? "\"" : "0x";
    AppendHex(bytes, n, m_out);
    if (m_json) m_out += '"';
}

void AsnTextPieces::Bits(const uint8_t* bytes, size_t n, int unused) {
    // Clearing the count for an empty string also keeps the subtraction below from wrapping
    // around.
    if (n == 0 || unused < 1 || unused > 7) unused = 0;
    const size_t count = n * 8 - static_cast<size_t>(unused);
    m_out += m_json ? "\"" : "'";
    // Highest bit first: the byte A0 with five unused bits gives 101.
    for (size_t i = 0; i < count; ++i) m_out += (bytes[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
    m_out += m_json ? "\"" : "'B";
}

void AsnTextPieces::Printed(asn_TYPE_descriptor_t* t, const void* v) {
    std::string text;
    if (t->print_struct != nullptr) {
        t->print_struct(t, v, 0,
                        [](const void* p, size_t n, void* key) {
                            // asn1c delivers its output in pieces; returning 0 lets it go on.
                            static_cast<std::string*>(key)->append(static_cast<const char*>(p), n);
                            return 0;
                        },
                        &text);
    }
    String(text.data(), text.size());
}
