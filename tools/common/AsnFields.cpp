/*
 * Reads decoded asn1c values by descriptor alone. A type's kind is told by its print function,
 * which BasePrinter first makes sure is the base type's. AsnMember then finds a member by name and
 * offset, and its type and value can be handed on to AsnInteger or AsnForEachElement.
 */
#include "tools/common/AsnFields.h"

#include <cstring>

#include "NativeInteger.h"
#include "asn_SET_OF.h"
#include "constr_SEQUENCE.h"
#include "constr_SET_OF.h"

namespace {

int Discard(const void*, size_t, void*) { return 0; }

// A type defined as another type copies the base's operations into its descriptor on first use (decoding a
// value does it); printing nothing through it once makes sure, after which the base's printer shows its kind.
asn_struct_print_f* BasePrinter(const asn_TYPE_descriptor_t* type) {
    auto* t = const_cast<asn_TYPE_descriptor_t*>(type);
    asn_struct_print_f* p = t->print_struct;
    if (p != nullptr && p != SEQUENCE_print && p != SET_OF_print && p != NativeInteger_print)
        p(t, nullptr, 0, Discard, nullptr);
    // Read again rather than taken from p, since the call above may have replaced it.
    return t->print_struct;
}

}  // namespace

bool AsnMember(const asn_TYPE_descriptor_t* type, const void* value, const char* name,
               const asn_TYPE_descriptor_t*& memberType, const void*& memberValue) {
    if (type == nullptr || value == nullptr || BasePrinter(type) != SEQUENCE_print) return false;
    for (int i = 0; i < type->elements_count; ++i) {
        const asn_TYPE_member_t& m = type->elements[i];
        if (m.name == nullptr || std::strcmp(m.name, name) != 0) continue;
        const char* at = static_cast<const char*>(value) + m.memb_offset;
        // An optional member is stored as a pointer, null when absent; others lie inside the
        // structure. For an absent one the result is false with memberType set and memberValue
        // null.
        memberValue = (m.flags & ATF_POINTER) ? *reinterpret_cast<const void* const*>(at) : at;
        memberType = m.type;
        return memberValue != nullptr;
    }
    return false;
}

bool AsnInteger(const asn_TYPE_descriptor_t* type, const void* value, long& out) {
    if (type == nullptr || value == nullptr || BasePrinter(type) != NativeInteger_print) return false;
    // Only the native kind stores a plain long; an INTEGER_t holds a byte buffer and was refused
    // above.
    out = *static_cast<const long*>(value);
    return true;
}

bool AsnIntegerMember(const asn_TYPE_descriptor_t* type, const void* value, const char* name, long& out) {
    const asn_TYPE_descriptor_t* memberType = nullptr;
    const void* memberValue = nullptr;
    return AsnMember(type, value, name, memberType, memberValue) && AsnInteger(memberType, memberValue, out);
}

void AsnForEachElement(const asn_TYPE_descriptor_t* type, const void* value,
                       const std::function<void(const asn_TYPE_descriptor_t*, const void*)>& visit) {
    if (type == nullptr || value == nullptr) return;
    if (BasePrinter(type) != SET_OF_print || type->elements_count < 1) {
        visit(type, value);
        return;
    }
    const auto* list = static_cast<const asn_anonymous_set_*>(value);
    const asn_TYPE_descriptor_t* element = type->elements[0].type;
    // A list holding lists of two and three numbers makes five visits. Null elements return at
    // once and are not visited.
    for (int i = 0; i < list->count; ++i) AsnForEachElement(element, list->array[i], visit);
}
