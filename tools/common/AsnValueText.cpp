/*
 * Walks a decoded value and its type descriptor side by side and appends the value to a string.
 * AppendAsnValue settles a missing descriptor itself and otherwise gives a short-lived Walker the
 * style and the output. The walker branches on the kind of the type; members, the chosen
 * alternative and list elements come back through Value, so nesting in the data is recursion in
 * the code. The walk decides what is written and in which order, while AsnTextPieces holds the
 * style. AppendJsonString stands apart and needs no walker.
 */
#include "tools/common/AsnValueText.h"

#include <cstring>

#include "BIT_STRING.h"
#include "BOOLEAN.h"
#include "INTEGER.h"
#include "NULL.h"
#include "NativeInteger.h"
#include "OCTET_STRING.h"
#include "UTF8String.h"
#include "asn_SET_OF.h"
#include "base/HexText.h"
#include "base/Utf8.h"
#include "constr_CHOICE.h"
#include "constr_SEQUENCE.h"
#include "constr_SET_OF.h"
#include "tools/common/AsnTextPieces.h"
#include "tools/common/AsnTypeKind.h"

namespace {

class Walker {
public:
    Walker(AsnTextStyle style, std::string& out) : m_text(style, out) {}

    // The container methods come back here for their parts, so this one null test covers absent
    // members and null list elements alike. The casts below rest on the kind alone: v must point
    // to the structure asn1c uses for it.
    void Value(asn_TYPE_descriptor_t* t, const void* v) {
        if (v == nullptr) return m_text.Absent();
        switch (AsnKindOf(t)) {
            case AsnKind::Sequence: return Sequence(t, v);
            case AsnKind::Choice: return Choice(t, v);
            case AsnKind::List: return List(t, v);
            case AsnKind::NativeInt: return m_text.Integer(t, *static_cast<const long*>(v));
            case AsnKind::BigInt: {
                const auto* i = static_cast<const INTEGER_t*>(v);
                return m_text.IntegerBytes(t, i->buf, static_cast<size_t>(i->size));
            }
            case AsnKind::Boolean: return m_text.Boolean(*static_cast<const BOOLEAN_t*>(v) != 0);
            case AsnKind::Utf8: {
                const auto* s = static_cast<const OCTET_STRING_t*>(v);
                return m_text.String(reinterpret_cast<const char*>(s->buf), s->buf ? static_cast<size_t>(s->size) : 0);
            }
            case AsnKind::Octets: {
                const auto* s = static_cast<const OCTET_STRING_t*>(v);
                return m_text.Octets(s->buf, s->buf ? static_cast<size_t>(s->size) : 0);
            }
            case AsnKind::Bits: {
                const auto* b = static_cast<const BIT_STRING_t*>(v);
                return m_text.Bits(b->buf, b->buf ? static_cast<size_t>(b->size) : 0, b->bits_unused);
            }
            case AsnKind::Null: return m_text.Null();
            case AsnKind::Other: return m_text.Printed(t, v);
        }
    }

private:
    void Sequence(asn_TYPE_descriptor_t* t, const void* v) {
        m_text.OpenBrace();
        bool first = true;
        for (int i = 0; i < t->elements_count; ++i) {
            const asn_TYPE_member_t& m = t->elements[i];
            const void* mv = AsnMemberValue(m, v);
            // Only an absent optional member is left out; a mandatory one without a value keeps
            // its name, so the gap shows. The separator depends on first, not on i: when member 0
            // is skipped, member 1 must not start with one.
            if (mv == nullptr && m.optional) continue;
            if (!first) m_text.Separator();
            first = false;
            m_text.Name(m.name);
            Value(m.type, mv);
            if (mv != nullptr && AsnHasNamedNumbers(m.type)) NumberName(m, mv);
        }
        // A PLMN also as the text people write it.
        if (AsnIsPlmn(t)) {
            m_text.Separator();
            m_text.Name(kAsnPlmnTextMember);
            std::string text;
            AppendPlmnText(t, v, text);
            m_text.String(text.data(), text.size());
        }
        m_text.CloseSequence(first);
    }

    void NumberName(const asn_TYPE_member_t& m, const void* v) {
        long number = 0;
        // A native integer is a C long, but an INTEGER_t holds bytes to convert. One too large for
        // a long gets no name entry, though its value is already written.
        if (AsnKindOf(m.type) == AsnKind::NativeInt)
            number = *static_cast<const long*>(v);
        else if (asn_INTEGER2long(static_cast<const INTEGER_t*>(v), &number) != 0)
            return;
        m_text.NumberName(m.name, AsnNumberName(m.type, number));
    }

    void Choice(asn_TYPE_descriptor_t* t, const void* v) {
        const int present = AsnChoicePresent(t, v);
        // The alternatives count from 1 and elements from 0, so 1 picks elements[0]. The test
        // keeps 0, meaning none chosen, from indexing the table.
        if (present < 1 || present > t->elements_count) return m_text.NoAlternative();
        const asn_TYPE_member_t& m = t->elements[present - 1];
        m_text.OpenBrace();
        m_text.Name(m.name);
        Value(m.type, AsnMemberValue(m, v));
        m_text.CloseChoice();
    }

    void List(asn_TYPE_descriptor_t* t, const void* v) {
        const auto* list = static_cast<const asn_anonymous_set_*>(v);
        asn_TYPE_descriptor_t* element = t->elements_count > 0 ? t->elements[0].type : nullptr;
        m_text.out() += '[';
        for (int i = 0; element != nullptr && i < list->count; ++i) {
            if (i > 0) m_text.Separator();
            Value(element, list->array[i]);
        }
        m_text.out() += ']';
    }

    AsnTextPieces m_text;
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
            // A well-formed sequence is stepped over whole and stays in the run. A length of 0
            // falls through to the escape, which takes one byte, so the scan resumes at the very
            // next one.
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
