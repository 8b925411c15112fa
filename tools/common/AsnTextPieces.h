// The pieces of a value's text in either style: member names, brackets, numbers and the names an
// enumeration or an INTEGER type gives them, strings, octets and bits. Shared by the walk over decoded
// values (AsnValueText) and the reading of DER encodings (AsnDerText), so that both print alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "constr_TYPE.h"
#include "tools/common/AsnValueText.h"

class AsnTextPieces {
public:
    AsnTextPieces(AsnTextStyle style, std::string& out) : m_json(style == AsnTextStyle::Json), m_out(out) {}

    bool json() const { return m_json; }
    std::string& out() { return m_out; }

    // A member's name and what goes between it and its value.
    void Name(const char* name);
    // Between two members, or two elements of a list.
    void Separator() { m_out += m_json ? "," : ", "; }
    void OpenBrace() { m_out += m_json ? "{" : "{ "; }
    void CloseSequence(bool empty) { m_out += m_json ? "}" : (empty ? "}" : " }"); }
    void CloseChoice() { m_out += m_json ? "}" : " }"; }
    void Absent() { m_out += m_json ? "null" : "absent"; }
    void NoAlternative() { m_out += m_json ? "null" : "nothing"; }
    void Null() { m_out += "null"; }
    void Boolean(bool value) { m_out += value ? "true" : "false"; }

    // An INTEGER or ENUMERATED of type t (its operations and specifics resolved): the enumeration's name
    // for the number, else the number, unsigned when the type is.
    void Integer(const asn_TYPE_descriptor_t* t, long value);
    // An INTEGER of any width from its two's complement bytes (bytes may be null for none): as Integer
    // when it fits a long, else its bytes in hex.
    void IntegerBytes(const asn_TYPE_descriptor_t* t, const uint8_t* bytes, size_t n);
    // The name the member's INTEGER type gives its number, null for none: a sibling "<member>_text" in
    // JSON (null without a name), "(name)" after the number in text (nothing without one).
    void NumberName(const char* member, const char* name);
    void String(const char* s, size_t n);
    void Octets(const uint8_t* bytes, size_t n);
    // bytes of bits, the last byte's unused trailing bits as encoded (a count out of 1..7 counts none).
    void Bits(const uint8_t* bytes, size_t n, int unused);
    // A kind neither walk knows: asn1c's own printing of the decoded value, as a string.
    void Printed(asn_TYPE_descriptor_t* t, const void* v);

private:
    bool m_json;
    std::string& m_out;
};
