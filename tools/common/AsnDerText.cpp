/*
 * Turns a DER encoding into text in two stages. The first builds a plan per type descriptor, with
 * the tags, ready-made keys and special cases of its members, and keeps it in Plans. The second
 * walks the bytes along that plan, reading one TLV at a time and writing each value through
 * AsnTextPieces as soon as it is met. Any mismatch returns false up through the walk, and Append
 * then cuts the output back to where it began.
 */
#include "tools/common/AsnDerText.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "INTEGER.h"
#include "ber_tlv_tag.h"
#include "constr_CHOICE.h"
#include "tools/common/AsnTextPieces.h"
#include "tools/common/AsnTypeKind.h"

namespace {

// One tag-length-value of the encoding: definite lengths only, as DER has them.
struct Tlv {
    ber_tlv_tag_t tag = 0;  // asn1c's form: the number shifted left by two, the class below it
    bool constructed = false;
    const uint8_t* content = nullptr;
    size_t length = 0;
    const uint8_t* end() const { return content + length; }
};

// Reads the header at p and bounds the contents by end; the contents themselves are not looked at.
// The caller steps to the following TLV through t.end(). On failure t may be partly filled.
bool ReadTlv(const uint8_t* p, const uint8_t* end, Tlv& t) {
    if (p >= end) return false;
    const uint8_t first = *p++;
    t.constructed = (first & 0x20) != 0;
    ber_tlv_tag_t number = first & 0x1F;
    if (number == 0x1F) {
        number = 0;
        for (int i = 0;; ++i) {
            // Four bytes of seven bits give a number of at most 28 bits, which still fits the
            // 32-bit tag after the shift by two.
            if (p >= end || i == 4) return false;
            const uint8_t b = *p++;
            number = (number << 7) | (b & 0x7F);
            if ((b & 0x80) == 0) break;
        }
    }
    // The byte 0xA1 has number 1 and class 2, so its tag is (1 << 2) | 2 = 6, the form asn1c's
    // descriptors hold and the plans compare with.
    t.tag = (number << 2) | (first >> 6);
    if (p >= end) return false;
    size_t length = *p++;
    // With the top bit set, the low bits count the length bytes that follow: 82 01 2C has n = 2
    // and gives 300.
    if (length & 0x80) {
        const size_t n = length & 0x7F;
        if (n == 0 || n > 4) return false;  // indefinite, or longer than any value here
        length = 0;
        for (size_t i = 0; i < n; ++i) {
            if (p >= end) return false;
            length = (length << 8) | *p++;
        }
    }
    // Compared with the bytes left rather than added to p first, so that a huge length cannot
    // carry the pointer past the buffer.
    if (length > static_cast<size_t>(end - p)) return false;
    t.content = p;
    t.length = length;
    return true;
}

struct MemberPlan {
    AsnDerText::TypePlan* type = nullptr;
    // The tags the value sits under, outermost first: the last one's contents are the value (for a CHOICE,
    // the one alternative); none for an untagged CHOICE, whose alternative is met directly.
    std::vector<ber_tlv_tag_t> tags;
    const char* name = "";
    bool optional = false;
    bool namedNumbers = false;
    // The name as each style writes it ahead of the value, alone and after another member.
    std::string jsonKey, textKey, jsonNextKey, textNextKey;
};

}  // namespace

struct AsnDerText::TypePlan {
    asn_TYPE_descriptor_t* td = nullptr;
    AsnKind kind = AsnKind::Other;
    bool taken = true;  // false: a kind or a member this reading leaves to the decoder
    // A sequence of the mcc and mnc digit lists, which gets one more text member after its own.
    bool plmn = false;
    bool unsignedField = false;
    std::vector<MemberPlan> members;  // SEQUENCE and CHOICE members; a list's one element
};

// Plans are keyed by descriptor address, so a descriptor must outlive this object. MemberPlans
// point at TypePlans across types; each TypePlan is allocated on its own, so those pointers hold
// when the map grows.
struct AsnDerText::Plans {
    std::unordered_map<const asn_TYPE_descriptor_t*, std::unique_ptr<TypePlan>> types;
    MemberPlan* Root(asn_TYPE_descriptor_t* td);
    TypePlan* Of(asn_TYPE_descriptor_t* td);
    std::unordered_map<const asn_TYPE_descriptor_t*, MemberPlan> roots;
};

namespace {

// Lays out the tags a value is wrapped in. For a [0] member (tag 2) of an INTEGER type (tag 8),
// EXPLICIT gives {2, 8} and IMPLICIT gives {2}. A null member means the type stands at the top,
// with its own tags alone.
void PlanMember(MemberPlan& m, const asn_TYPE_member_t* member, asn_TYPE_descriptor_t* td, AsnDerText::TypePlan* type) {
    m.type = type;
    const int tagMode = member != nullptr ? member->tag_mode : 0;
    int from = 0;
    if (member != nullptr && tagMode != 0) {
        m.tags.push_back(member->tag);
        if (tagMode < 0) from = 1;  // IMPLICIT: the member's tag takes the place of the type's first
    }
    for (int i = from; i < td->tags_count; ++i) m.tags.push_back(td->tags[i]);
    // A top-level value has no name, so its keys stay empty and namedNumbers stays false.
    if (member == nullptr) return;
    m.name = member->name != nullptr ? member->name : "";
    m.optional = member->optional != 0;
    // Built once so that writing a key is a single append. A member pci gets "pci": and ,"pci":
    // for JSON, and pci: and , pci: for text, the text ones ending in a space.
    m.jsonKey.clear();
    AppendJsonString(m.name, std::strlen(m.name), m.jsonKey);
    m.jsonKey += ':';
    m.textKey = std::string(m.name) + ": ";
    m.jsonNextKey = ',' + m.jsonKey;
    m.textNextKey = ", " + m.textKey;
    m.namedNumbers = AsnHasNamedNumbers(td);
}

}  // namespace

// Returns the plan of a type, building it and those of its member types on first use.
AsnDerText::TypePlan* AsnDerText::Plans::Of(asn_TYPE_descriptor_t* td) {
    auto found = types.find(td);
    if (found != types.end()) return found->second.get();
    auto owned = std::make_unique<TypePlan>();
    TypePlan* t = owned.get();
    types.emplace(td, std::move(owned));  // before the members: a type may hold itself
    t->td = td;
    t->kind = AsnKindOf(td);  // resolves a derived type's operations and specifics first
    switch (t->kind) {
        case AsnKind::Sequence:
        case AsnKind::Choice:
        case AsnKind::List: {
            if (t->kind == AsnKind::List && td->elements_count != 1) t->taken = false;
            t->members.resize(static_cast<size_t>(td->elements_count > 0 ? td->elements_count : 0));
            for (int i = 0; i < td->elements_count; ++i) {
                const asn_TYPE_member_t& e = td->elements[i];
                // Defaults and open types are the decoder's.
                if (e.default_value != nullptr || (e.flags & ATF_OPEN_TYPE) != 0) t->taken = false;
                // For a type that holds itself, the inner Of returns the plan still being built.
                // Only its address is kept here, and its kind was set before this loop, so the
                // checks below can rely on it.
                PlanMember(t->members[static_cast<size_t>(i)], &e, e.type, Of(e.type));
                const MemberPlan& m = t->members[static_cast<size_t>(i)];
                const AsnKind k = m.type->kind;
                // Names are looked up by number, which IntegerOf can read from the two integer
                // kinds only.
                if (m.namedNumbers && k != AsnKind::NativeInt && k != AsnKind::BigInt) t->taken = false;
                // Without a tag there is nothing to recognise the member by, except in a CHOICE,
                // where the alternatives' tags serve.
                if (m.tags.empty() && k != AsnKind::Choice) t->taken = false;
            }
            if (t->kind == AsnKind::Sequence) t->plmn = AsnIsPlmn(td);
            break;
        }
        case AsnKind::NativeInt: {
            const auto* specs = static_cast<const asn_INTEGER_specifics_t*>(td->specifics);
            t->unsignedField = specs != nullptr && specs->field_unsigned;
            break;
        }
        case AsnKind::Other:
            // Only this type is marked. A type containing it stays taken, and the walk gives up in
            // Value only when such a member is really present.
            t->taken = false;
            break;
        default:
            break;
    }
    return t;
}

// Kept apart from the member plans because the same type carries other tags at the top than inside
// a container. The returned pointer stays valid, as an unordered_map does not move its elements.
MemberPlan* AsnDerText::Plans::Root(asn_TYPE_descriptor_t* td) {
    auto found = roots.find(td);
    if (found != roots.end()) return &found->second;
    TypePlan* type = Of(td);
    MemberPlan& m = roots[td];
    PlanMember(m, nullptr, td, type);
    return &m;
}

namespace {

using TypePlan = AsnDerText::TypePlan;

// Walks one encoding along the plans. Text is written before the rest of a value has been checked,
// so after a false the output may end in a fragment that the caller has to remove.
class DerWalker {
public:
    DerWalker(AsnTextStyle style, std::string& out) : m_text(style, out), m_json(style == AsnTextStyle::Json) {}

    // The member's value in t, the TLV met where the member stands.
    bool Member(const MemberPlan& m, const Tlv& t) {
        Tlv v;
        return Unwrap(m, t, v) && Value(*m.type, v);
    }

    // Whether the TLV met is the member's.
    static bool Matches(const MemberPlan& m, const Tlv& t) {
        // The outermost tag is enough to pick the member; Unwrap checks the inner ones.
        if (!m.tags.empty()) return t.tag == m.tags.front();
        for (const MemberPlan& alternative : m.type->members)  // an untagged CHOICE
            if (Matches(alternative, t)) return true;
        return false;
    }

private:
    // Under the member's tags: the TLV whose contents are the value (for a CHOICE, its alternative).
    static bool Unwrap(const MemberPlan& m, const Tlv& t, Tlv& v) {
        // With tags {2, 8} the bytes A0 03 02 01 05 match 2 on the outside, then 8 on the inner
        // TLV, whose contents 05 are the value. A CHOICE goes one TLV further, to the alternative
        // itself; without tags the loop does not run and t already is the alternative.
        v = t;
        for (size_t i = 0; i < m.tags.size(); ++i) {
            if (v.tag != m.tags[i]) return false;
            const bool last = i + 1 == m.tags.size();
            if (last && m.type->kind != AsnKind::Choice) return true;
            // An explicit tag holds exactly one TLV.
            Tlv inner;
            if (!v.constructed || !ReadTlv(v.content, v.end(), inner) || inner.end() != v.end()) return false;
            v = inner;
        }
        return true;
    }

    static bool IntegerOf(const TypePlan& t, const Tlv& v, long& value) {
        // As asn1c's native integer decoding reads the bytes: up to eight of them big-endian, sign-extended
        // unless the type is unsigned; longer ones through asn1c itself.
        if (v.length <= sizeof(long)) {
            uint64_t bits = 0;
            for (size_t k = 0; k < v.length; ++k) bits = bits << 8 | v.content[k];
            // A single byte FF becomes -1 for a signed type and 255 for an unsigned one. A
            // full-width value needs no extension and is kept out, since shifting by 64 bits is
            // undefined. Empty contents give 0.
            if (!t.unsignedField && v.length > 0 && v.length < sizeof(long) && (v.content[0] & 0x80) != 0)
                bits |= ~uint64_t{0} << (8 * v.length);
            value = static_cast<long>(bits);
            return true;
        }
        // The INTEGER_t only borrows the bytes for the conversion and must not be freed.
        INTEGER_t i{};
        i.buf = const_cast<uint8_t*>(v.content);
        i.size = static_cast<int>(v.length);
        return (t.unsignedField ? asn_INTEGER2ulong(&i, reinterpret_cast<unsigned long*>(&value))
                                : asn_INTEGER2long(&i, &value)) == 0;
    }

    bool Value(const TypePlan& t, const Tlv& v) {
        if (!t.taken) return false;
        // Dispatched before the check of the constructed bit, because v is here the alternative's
        // own TLV, whose form depends on the alternative.
        if (t.kind == AsnKind::Choice) return Choice(t, v);
        // Strings split into constructed pieces, which BER permits and DER does not, are turned
        // away here.
        if (v.constructed != (t.kind == AsnKind::Sequence || t.kind == AsnKind::List)) return false;
        switch (t.kind) {
            case AsnKind::Sequence: return Sequence(t, v);
            case AsnKind::List: return List(t, v);
            case AsnKind::NativeInt: {
                long value = 0;
                if (!IntegerOf(t, v, value)) return false;
                m_text.Integer(t.td, value);
                return true;
            }
            case AsnKind::BigInt: m_text.IntegerBytes(t.td, v.content, v.length); return true;
            case AsnKind::Boolean: {
                bool value = false;
                // Any nonzero byte counts as true; empty contents are false.
                for (size_t i = 0; i < v.length; ++i) value = value || v.content[i] != 0;
                m_text.Boolean(value);
                return true;
            }
            case AsnKind::Utf8: m_text.String(reinterpret_cast<const char*>(v.content), v.length); return true;
            case AsnKind::Octets: m_text.Octets(v.content, v.length); return true;
            case AsnKind::Bits:
                // The first content byte counts the unused bits at the end: 04 F0 leaves four
                // bits, 1111.
                if (v.length == 0 || v.content[0] > 7) return false;
                m_text.Bits(v.content + 1, v.length - 1, v.content[0]);
                return true;
            case AsnKind::Null:
                if (v.length != 0) return false;
                m_text.Null();
                return true;
            default: return false;
        }
    }

    void Key(const MemberPlan& m, bool first) {
        m_text.out() += first ? (m_json ? m.jsonKey : m.textKey) : (m_json ? m.jsonNextKey : m.textNextKey);
    }

    // Members are tried in the type's order against a single read position, so values out of order
    // or repeated end in a mismatch.
    bool Sequence(const TypePlan& t, const Tlv& v) {
        m_text.OpenBrace();
        const uint8_t* p = v.content;
        const uint8_t* const end = v.end();
        Tlv plmnLists[2];
        bool first = true;
        for (size_t i = 0; i < t.members.size(); ++i) {
            const MemberPlan& m = t.members[i];
            Tlv next;
            const bool met = p < end && ReadTlv(p, end, next) && Matches(m, next);
            if (!met) {
                // An absent optional member leaves p alone, and the next member is tried on the
                // same TLV. What remains must still be readable as a TLV, or be nothing at all.
                if (m.optional && (p == end || ReadTlv(p, end, next))) continue;
                return false;
            }
            Key(m, first);
            first = false;
            Tlv value;
            if (!Unwrap(m, next, value) || !Value(*m.type, value)) return false;
            if (m.namedNumbers) NumberName(m, value);
            // The plmn flag is set only for sequences of exactly two members, so i stays within
            // the array.
            if (t.plmn) plmnLists[i] = value;
            p = next.end();
        }
        if (p != end) return false;  // members this type does not have
        // The lists 3 1 0 and 2 6 0 add the member value 310-260 after the two lists themselves.
        if (t.plmn) {
            m_text.Separator();
            m_text.Name(kAsnPlmnTextMember);
            std::string text;
            for (size_t i = 0; i < 2; ++i) {
                if (i == 1) text += '-';
                if (!Digits(t.members[i], plmnLists[i], text)) return false;
            }
            m_text.String(text.data(), text.size());
        }
        // If first is still true no member was written, and the text style must not add another
        // space before the brace.
        m_text.CloseSequence(first);
        return true;
    }

    // A PLMN's digit list as its text; an absent list has no digits.
    static bool Digits(const MemberPlan& list, const Tlv& v, std::string& text) {
        if (v.content == nullptr) return true;
        const MemberPlan& digit = list.type->members.front();
        for (const uint8_t* p = v.content; p < v.end();) {
            Tlv e, d;
            long value = 0;
            if (!ReadTlv(p, v.end(), e) || !Unwrap(digit, e, d) || !IntegerOf(*digit.type, d, value)) return false;
            // A number outside 0 to 9 keeps its place as a question mark, as in AppendDigits for
            // decoded values.
            text += value >= 0 && value <= 9 ? static_cast<char>('0' + value) : '?';
            p = e.end();
        }
        return true;
    }

    // A wide INTEGER that does not fit a long has no name for its number.
    void NumberName(const MemberPlan& m, const Tlv& v) {
        long number = 0;
        if (IntegerOf(*m.type, v, number)) m_text.NumberName(m.name, AsnNumberName(m.type->td, number));
    }

    // Takes the first alternative whose tag fits; Member then removes that alternative's tags, so
    // v is passed on whole.
    bool Choice(const TypePlan& t, const Tlv& v) {
        for (const MemberPlan& m : t.members) {
            if (!Matches(m, v)) continue;
            m_text.OpenBrace();
            Key(m, true);
            if (!Member(m, v)) return false;
            m_text.CloseChoice();
            return true;
        }
        return false;
    }

    bool List(const TypePlan& t, const Tlv& v) {
        const MemberPlan& element = t.members.front();
        m_text.out() += '[';
        // Each TLV takes at least a tag and a length byte, so p moves on every round and the loop
        // ends. Empty contents give [].
        for (const uint8_t* p = v.content; p < v.end();) {
            Tlv e;
            if (!ReadTlv(p, v.end(), e) || !Matches(element, e)) return false;
            if (p != v.content) m_text.Separator();
            if (!Member(element, e)) return false;
            p = e.end();
        }
        m_text.out() += ']';
        return true;
    }

    AsnTextPieces m_text;
    bool m_json;
};

}  // namespace

AsnDerText::AsnDerText() : m_plans(std::make_unique<Plans>()) {}
// Defined here because the unique_ptr's deleter needs Plans to be complete.
AsnDerText::~AsnDerText() = default;

// Adds to the plans without locking, so threads sharing one object have to take turns.
bool AsnDerText::Append(asn_TYPE_descriptor_t* type, const uint8_t* der, size_t length, AsnTextStyle style,
                        std::string& out) {
    if (type == nullptr || der == nullptr) return false;
    const MemberPlan& root = *m_plans->Root(type);
    const size_t at = out.size();
    Tlv top;
    DerWalker walk(style, out);
    // The top TLV must fill the buffer exactly; trailing bytes are refused before anything is
    // written.
    if (ReadTlv(der, der + length, top) && top.end() == der + length && DerWalker::Matches(root, top) &&
        walk.Member(root, top))
        return true;
    // Whatever the walk wrote before it gave up is dropped, while text already in out stays.
    out.resize(at);
    return false;
}
