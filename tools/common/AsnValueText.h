// Renders a decoded MDMI value by walking its asn1c type descriptor: SEQUENCE members by name, CHOICE as its
// one present member, SEQUENCE OF as a list, integers, enumerations by name, booleans, strings, octets and
// bits. Nothing here knows a particular MDMI type; a kind the walk does not know is written as asn1c prints
// it. Beside the raw values it writes what a person reads: the name an INTEGER type gives a member's number
// (JSON: a sibling member "<member>_text", null for a number without a name; text: "1 (uplink)"), and a
// PLMN's digit lists also as text (a member "text": "310-260").
#pragma once

#include <string>

#include "constr_TYPE.h"

enum class AsnTextStyle {
    Json,  // strict JSON: objects, arrays, numbers, strings; enumerations as their names
    Text,  // for people: { member: value, ... }, [a, b], enumerations bare, octets as 0x...
};

// Appends the value to out. A null value is written as null (JSON) or "absent" (text).
void AppendAsnValue(asn_TYPE_descriptor_t* type, const void* value, AsnTextStyle style, std::string& out);

// Appends text as a JSON string literal (quotes included); bytes that are not UTF-8 are escaped as their
// Latin-1 code points.
void AppendJsonString(const char* text, size_t length, std::string& out);
