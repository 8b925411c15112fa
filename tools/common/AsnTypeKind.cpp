/*
 * Sorts asn1c descriptors into kinds by comparing their print functions, and builds on that kind
 * to size structures, reach members and recognise PLMN sequences. AsnKindOf may change the
 * descriptor it is given, so it has to run before the elements or specifics of a derived type are
 * read. Names for INTEGER values come from a separate table searched by type name.
 */
#include "tools/common/AsnTypeKind.h"

#include <cstring>
#include <string_view>

#include "BIT_STRING.h"
#include "BOOLEAN.h"
#include "INTEGER.h"
#include "NULL.h"
#include "NativeInteger.h"
#include "OCTET_STRING.h"
#include "UTF8String.h"
#include "asn_SET_OF.h"
#include "constr_CHOICE.h"
#include "constr_SEQUENCE.h"
#include "constr_SET_OF.h"

namespace {

struct NamedNumber {
    const char* type;
    long value;
    const char* name;
};

// The null type ends both searches below, and keeps the array from being empty should the include
// add no rows.
const NamedNumber kNamedNumbers[] = {
#include "AsnNamedNumbers.inc"
    {nullptr, 0, nullptr},
};

int Discard(const void*, size_t, void*) { return 0; }

// Has to name the same printers as AsnKindOf. One missing here would be called with a null value
// on every lookup.
bool IsBaseKind(const asn_TYPE_descriptor_t* t) {
    asn_struct_print_f* p = t->print_struct;
    return p == SEQUENCE_print || p == CHOICE_print || p == SET_OF_print || p == NativeInteger_print ||
           p == INTEGER_print || p == BOOLEAN_print || p == UTF8String_print || p == OCTET_STRING_print_utf8 ||
           p == OCTET_STRING_print || p == BIT_STRING_print || p == NULL_print;
}

bool IsDigitList(const asn_TYPE_member_t& m) {
    // The kind is asked first because that call settles elements_count for a derived type.
    // Elements must be native integers since AppendDigits reads them as long.
    return AsnKindOf(m.type) == AsnKind::List && m.type->elements_count > 0 &&
           AsnKindOf(m.type->elements[0].type) == AsnKind::NativeInt;
}

void AppendDigits(const asn_TYPE_member_t& m, const void* container, std::string& out) {
    const auto* list = static_cast<const asn_anonymous_set_*>(AsnMemberValue(m, container));
    if (list == nullptr) return;
    for (int i = 0; i < list->count; ++i) {
        const long* d = static_cast<const long*>(list->array[i]);
        // A null element or a number beyond one digit becomes a question mark, so the other digits
        // keep their positions.
        out += d != nullptr && *d >= 0 && *d <= 9 ? static_cast<char>('0' + *d) : '?';
    }
}

}  // namespace

// A type defined as another type starts with wrappers that copy the base's operations into its descriptor
// on first use; printing nothing through it once does that copy, after which the base kind shows.
AsnKind AsnKindOf(asn_TYPE_descriptor_t* t) {
    if (!IsBaseKind(t) && t->print_struct != nullptr) t->print_struct(t, nullptr, 0, Discard, nullptr);
    // Fetched after the call above, which may have put the base printer in place.
    asn_struct_print_f* p = t->print_struct;
    if (p == SEQUENCE_print) return AsnKind::Sequence;
    if (p == CHOICE_print) return AsnKind::Choice;
    if (p == SET_OF_print) return AsnKind::List;
    if (p == NativeInteger_print) return AsnKind::NativeInt;
    if (p == INTEGER_print) return AsnKind::BigInt;
    if (p == BOOLEAN_print) return AsnKind::Boolean;
    if (p == UTF8String_print || p == OCTET_STRING_print_utf8) return AsnKind::Utf8;
    if (p == OCTET_STRING_print) return AsnKind::Octets;
    if (p == BIT_STRING_print) return AsnKind::Bits;
    if (p == NULL_print) return AsnKind::Null;
    return AsnKind::Other;
}

const void* AsnMemberValue(const asn_TYPE_member_t& m, const void* container) {
    const char* at = static_cast<const char*>(container) + m.memb_offset;
    // The member holds a pointer to its value, null when an optional member is absent.
    if (m.flags & ATF_POINTER) return *reinterpret_cast<const void* const*>(at);
    return at;
}

// Returns the structure's selector of the chosen alternative, where asn1c uses 0 for none chosen;
// 0 also stands for a selector that cannot be read.
int AsnChoicePresent(const asn_TYPE_descriptor_t* t, const void* value) {
    const auto* specs = static_cast<const asn_CHOICE_specifics_t*>(t->specifics);
    if (specs == nullptr) return 0;
    const char* at = static_cast<const char*>(value) + specs->pres_offset;
    // The selector is an enum whose width is recorded in the specifics. Copying it out by that
    // width avoids reading it through a pointer of the wrong type.
    switch (specs->pres_size) {
        case 1: { int8_t v; std::memcpy(&v, at, 1); return v; }
        case 2: { int16_t v; std::memcpy(&v, at, 2); return v; }
        case 4: { int32_t v; std::memcpy(&v, at, 4); return v; }
        case 8: { int64_t v; std::memcpy(&v, at, 8); return static_cast<int>(v); }
        default: return 0;
    }
}

// The size covers the top-level structure only, not what it points to. A 0 makes AsnDecodedValue
// leave the allocation to asn1c.
size_t AsnStructSize(asn_TYPE_descriptor_t* type) {
    const AsnKind kind = AsnKindOf(type);  // resolves a derived type's operations and specifics first
    const void* specs = type->specifics;
    switch (kind) {
        case AsnKind::Sequence:
            return specs != nullptr ? static_cast<size_t>(static_cast<const asn_SEQUENCE_specifics_t*>(specs)->struct_size) : 0;
        case AsnKind::Choice:
            return specs != nullptr ? static_cast<size_t>(static_cast<const asn_CHOICE_specifics_t*>(specs)->struct_size) : 0;
        case AsnKind::List:
            return specs != nullptr ? static_cast<size_t>(static_cast<const asn_SET_OF_specifics_t*>(specs)->struct_size) : 0;
        case AsnKind::NativeInt: return sizeof(long);
        case AsnKind::BigInt: return sizeof(INTEGER_t);
        case AsnKind::Boolean: return sizeof(BOOLEAN_t);
        case AsnKind::Utf8:
        case AsnKind::Octets: return sizeof(OCTET_STRING_t);
        case AsnKind::Bits: return sizeof(BIT_STRING_t);
        case AsnKind::Null: return sizeof(NULL_t);
        case AsnKind::Other: return 0;
    }
    return 0;
}

// A scan with string comparisons; AsnDerText does it once per member when it plans a type and
// keeps the answer.
bool AsnHasNamedNumbers(const asn_TYPE_descriptor_t* type) {
    if (type == nullptr || type->name == nullptr) return false;
    const std::string_view name(type->name);
    for (const NamedNumber* n = kNamedNumbers; n->type != nullptr; ++n)
        if (name == n->type) return true;
    return false;
}

const char* AsnNumberName(const asn_TYPE_descriptor_t* type, long value) {
    if (type == nullptr || type->name == nullptr) return nullptr;
    const std::string_view name(type->name);
    // This runs for each value printed, so the number is compared first and the type name only
    // when it agrees.
    for (const NamedNumber* n = kNamedNumbers; n->type != nullptr; ++n)
        if (n->value == value && name == n->type) return n->name;
    return nullptr;
}

bool AsnIsPlmn(asn_TYPE_descriptor_t* type) {
    // AsnKindOf comes first here too, as it fills in the element count of a derived type.
    if (AsnKindOf(type) != AsnKind::Sequence || type->elements_count != 2) return false;
    const asn_TYPE_member_t& mcc = type->elements[0];
    const asn_TYPE_member_t& mnc = type->elements[1];
    return std::strcmp(mcc.name, "mcc") == 0 && std::strcmp(mnc.name, "mnc") == 0 && IsDigitList(mcc) &&
           IsDigitList(mnc);
}

// Valid only for a type AsnIsPlmn accepted, with a non-null value. Digits are copied one by one,
// so leading zeros survive: 3 1 0 and 0 1 give 310-01.
void AppendPlmnText(asn_TYPE_descriptor_t* type, const void* value, std::string& out) {
    AppendDigits(type->elements[0], value, out);
    out += '-';
    AppendDigits(type->elements[1], value, out);
}
