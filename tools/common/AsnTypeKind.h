// What an asn1c type descriptor stands for, read from the descriptor alone, and the readable forms the
// tools print beside raw values: the name an INTEGER type gives a number, and a PLMN's digits as text.
// Shared by the value walk (AsnValueText) and the CSV flattening.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "constr_TYPE.h"

enum class AsnKind { Sequence, Choice, List, NativeInt, BigInt, Boolean, Utf8, Octets, Bits, Null, Other };

// A type defined as another type is resolved to the base's kind (its descriptor takes the base's operations).
AsnKind AsnKindOf(asn_TYPE_descriptor_t* type);

// The size of the type's top-level structure; 0 when the descriptor does not tell.
size_t AsnStructSize(asn_TYPE_descriptor_t* type);

// The member's value inside its container; null when an optional pointer member is absent.
const void* AsnMemberValue(const asn_TYPE_member_t& member, const void* container);

// The number (1-based) of the CHOICE's present alternative; 0 when none.
int AsnChoicePresent(const asn_TYPE_descriptor_t* type, const void* value);

// Whether the INTEGER type names any of its numbers, and the name of this one (null when it has none).
bool AsnHasNamedNumbers(const asn_TYPE_descriptor_t* type);
const char* AsnNumberName(const asn_TYPE_descriptor_t* type, long value);

// A PLMN: a SEQUENCE of exactly the digit lists mcc and mnc.
bool AsnIsPlmn(asn_TYPE_descriptor_t* type);
// "310-260": the MCC digits, a dash, the MNC digits; a digit out of 0..9 shows as '?'.
void AppendPlmnText(asn_TYPE_descriptor_t* type, const void* value, std::string& out);

// The member name of the readable sibling of a named number, and of a PLMN's text.
constexpr const char* kAsnTextSuffix = "_text";
constexpr const char* kAsnPlmnTextMember = "text";
