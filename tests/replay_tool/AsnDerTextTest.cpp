// The reading of DER encodings straight into text: for values of every MDMI type of the catalogue, made at
// random, it prints what decoding the encoding and walking the value prints, in both styles; and what it
// does not take it leaves, untouched, to the decoder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BIT_STRING.h"
#include "BOOLEAN.h"
#include "INTEGER.h"
#include "MCC-MNC.h"
#include "NULL.h"
#include "NativeInteger.h"
#include "OCTET_STRING.h"
#include "asn_SET_OF.h"
#include "constr_CHOICE.h"
#include "der_encoder.h"
#include "plugin/MdmiKpiMap.h"
#include "tools/common/AsnDecodedValue.h"
#include "tools/common/AsnDerText.h"
#include "tools/common/AsnTypeKind.h"
#include "tools/common/AsnValueText.h"

namespace {

// Values of any type, filled at random through the type's descriptor: optional members present or not,
// any alternative, lists of up to four, numbers small and wide, enumerations in and out of their names,
// strings with quotes, controls and bytes that are not UTF-8.
class RandomValue {
public:
    // The same seed yields the same sequence of draws, so a value that fails a test comes back on
    // the next run. Adding or removing a draw anywhere below shifts the values made after it.
    explicit RandomValue(uint32_t seed) : m_rng(seed) {}

    // A value on the heap (free it with the type's free_struct); null for a kind it cannot make.
    void* Make(asn_TYPE_descriptor_t* td, int depth = 0) {
        const size_t size = AsnStructSize(td);
        if (size == 0) return nullptr;
        // Zeroed memory is what lets Fill stop halfway: absent optional members stay null, lists
        // start empty, and free_struct finds nothing but null or finished pointers.
        void* v = std::calloc(1, size);
        if (!Fill(td, v, depth)) {
            // Releases the nested members already attached as well as the struct itself, since the
            // descriptor knows where they hang.
            td->free_struct(td, v, 0);
            return nullptr;
        }
        return v;
    }

private:
    bool Coin() { return m_rng() % 2 == 0; }
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(m_rng() % n); }

    // Fills one member of a sequence or choice. A member stored inline is filled in place. One
    // stored by pointer gets its own allocation from Make, whose address goes into the container,
    // so freeing the container frees it too.
    bool Member(const asn_TYPE_member_t& e, void* container, int depth) {
        void* at = static_cast<char*>(container) + e.memb_offset;
        if ((e.flags & ATF_POINTER) == 0) return Fill(e.type, at, depth + 1);
        // An optional member is left out one time in three, and without a draw once depth passes
        // 5. That cut-off ends the recursion for a type that reaches itself through an optional
        // member.
        if (e.optional && (depth > 5 || Below(3) == 0)) return true;
        void* made = Make(e.type, depth + 1);
        *static_cast<void**>(at) = made;
        // A null from Make has already been stored by now, which is what the slot held before, so
        // the container can still be freed.
        return made != nullptr;
    }

    // Draws a number for either integer kind. A type with named numbers gets one of its names
    // three times in four; the rest fall through to the ranges below, which mostly lie outside the
    // names.
    long Number(const asn_TYPE_descriptor_t* td) {
        const auto* specs = static_cast<const asn_INTEGER_specifics_t*>(td->specifics);
        if (specs != nullptr && specs->map_count > 0 && Below(4) != 0)
            return specs->value2enum[Below(static_cast<uint32_t>(specs->map_count))].nat_value;
        switch (Below(5)) {
            case 0: return static_cast<long>(Below(10));
            case 1: return -static_cast<long>(Below(200));
            // With a 64-bit long this runs from -2147483647 to 2147483648, so it can land one past
            // the largest signed 32-bit value.
            case 2: return static_cast<long>(m_rng()) - 0x7FFFFFFF;
            // Two draws fill the high and low halves, giving any 64-bit pattern, negative ones
            // included.
            case 3: return static_cast<long>((static_cast<uint64_t>(m_rng()) << 32) | m_rng());
            default: return static_cast<long>(Below(70000));
        }
    }

    // Replaces b with 0 to max bytes, max included; callers that need at least one byte must
    // handle the empty result.
    void Bytes(std::vector<uint8_t>& b, size_t max) {
        // C3 A9 and E2 82 AC are whole UTF-8 characters when drawn in that order, and broken
        // sequences otherwise. FF occurs in no UTF-8 text.
        static const uint8_t kPieces[] = {'a', 'Z', '0', ' ', '"', '\\', '\n', 0x01, 0x7F, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xFF, 0x80};
        b.resize(Below(static_cast<uint32_t>(max + 1)));
        for (uint8_t& c : b) c = kPieces[Below(sizeof kPieces)];
    }

    // Writes a value into zeroed storage of the type at hand, going back through Member or Make
    // for nested types. False means some part could not be made; whatever was filled so far stays
    // in place for the outermost Make to free.
    bool Fill(asn_TYPE_descriptor_t* td, void* at, int depth) {
        switch (AsnKindOf(td)) {
            case AsnKind::Sequence:
                for (int i = 0; i < td->elements_count; ++i)
                    if (!Member(td->elements[i], at, depth)) return false;
                return true;
            case AsnKind::Choice: {
                if (td->elements_count == 0) return true;
                const int k = static_cast<int>(Below(static_cast<uint32_t>(td->elements_count)));
                const auto* specs = static_cast<const asn_CHOICE_specifics_t*>(td->specifics);
                // Presence numbers start at 1 because 0 means that no alternative is chosen: the
                // first element, k = 0, is stored as 1.
                const int present = k + 1;
                // The presence field may be narrower than an int, so pres_size low-order bytes are
                // copied, which come first on a little-endian machine.
                std::memcpy(static_cast<char*>(at) + specs->pres_offset, &present, specs->pres_size);  // little-endian
                return Member(td->elements[k], at, depth);
            }
            case AsnKind::List: {
                // Below depth 5 lists are left empty, which ends the recursion for a type that
                // holds a list of itself.
                const uint32_t count = depth > 5 ? 0 : Below(5);
                for (uint32_t i = 0; i < count; ++i) {
                    // A list's descriptor has its element type as elements[0]. Elements are
                    // separate allocations that the list takes over once asn_set_add succeeds.
                    void* element = Make(td->elements[0].type, depth + 1);
                    if (element == nullptr || asn_set_add(at, element) != 0) return false;
                }
                return true;
            }
            case AsnKind::NativeInt: *static_cast<long*>(at) = Number(td); return true;
            case AsnKind::BigInt: {
                auto* i = static_cast<INTEGER_t*>(at);
                // Half the values go through a long; the other half are raw content bytes, up to
                // 11 of them, so that numbers too wide for 64 bits occur too.
                if (Coin()) return asn_long2INTEGER(i, Number(td)) == 0;
                std::vector<uint8_t> b;
                Bytes(b, 11);
                // An INTEGER has at least one content byte in DER, so an empty draw becomes the
                // number 0.
                if (b.empty()) b.push_back(0);
                i->buf = static_cast<uint8_t*>(std::malloc(b.size()));
                std::memcpy(i->buf, b.data(), b.size());
                i->size = static_cast<int>(b.size());
                return true;
            }
            // False half the time, otherwise 1 or 0xFF, as any nonzero byte counts as true in
            // memory.
            case AsnKind::Boolean: *static_cast<BOOLEAN_t*>(at) = Coin() ? 0 : (Coin() ? 1 : 0xFF); return true;
            case AsnKind::Utf8:
            case AsnKind::Octets: {
                std::vector<uint8_t> b;
                Bytes(b, 12);
                return OCTET_STRING_fromBuf(static_cast<OCTET_STRING_t*>(at), reinterpret_cast<const char*>(b.data()),
                                            static_cast<int>(b.size())) == 0;
            }
            case AsnKind::Bits: {
                auto* bits = static_cast<BIT_STRING_t*>(at);
                std::vector<uint8_t> b;
                Bytes(b, 3);
                // The zeroed struct already is the empty bit string. Returning here also keeps
                // bits_unused at 0, as there is no last byte for unused bits to be in.
                if (b.empty()) return true;
                bits->buf = static_cast<uint8_t*>(std::malloc(b.size()));
                std::memcpy(bits->buf, b.data(), b.size());
                bits->size = static_cast<int>(b.size());
                bits->bits_unused = static_cast<int>(Below(8));
                return true;
            }
            case AsnKind::Null: return true;
            // Makes the enclosing Make return null, which the test takes as the sign to move on to
            // the next type.
            case AsnKind::Other: return false;
        }
        return false;
    }

    std::mt19937 m_rng;
};

// What one way of printing gave in both styles; the strings mean something only when ok is set.
struct Printed {
    bool ok = false;
    std::string json, text;
};

// The reference side: decodes once and prints that one value in both styles. The holder owns the
// value, so both prints happen before it goes out of scope.
Printed ByDecoding(asn_TYPE_descriptor_t* td, const std::vector<uint8_t>& der) {
    Printed p;
    AsnDecodedValue decoded;
    if (!decoded.Decode(td, der.data(), der.size())) return p;
    p.ok = true;
    AppendAsnValue(td, decoded.value(), AsnTextStyle::Json, p.json);
    AppendAsnValue(td, decoded.value(), AsnTextStyle::Text, p.text);
    return p;
}

// The side under test: the encoding is read afresh for each style, and whether it is taken must
// not depend on the style. EXPECT is used because a gtest ASSERT cannot stand in a function that
// returns a value.
Printed ByReading(AsnDerText& reader, asn_TYPE_descriptor_t* td, const std::vector<uint8_t>& der) {
    Printed p;
    const bool json = reader.Append(td, der.data(), der.size(), AsnTextStyle::Json, p.json);
    const bool text = reader.Append(td, der.data(), der.size(), AsnTextStyle::Text, p.text);
    EXPECT_EQ(json, text);
    p.ok = json && text;
    return p;
}

}  // namespace

TEST(AsnDerText, EveryCatalogueTypePrintsAsItsDecodedValue) {
    AsnDerText reader;  // one reader for all: what it keeps of one type must not disturb another
    RandomValue random(20261223);
    // Every KPI's type, and the kinds none of them uses yet: an unsigned native integer among them.
    static const asn_INTEGER_specifics_t unsignedSpecs = {nullptr, nullptr, 0, 0, 0, sizeof(long), 1};
    // A copy, so that giving it other specifics leaves the shared NativeInteger descriptor signed
    // for the other types that use it.
    static asn_TYPE_descriptor_t unsignedInteger = asn_DEF_NativeInteger;
    unsignedInteger.specifics = &unsignedSpecs;
    // The -1 stands for "no KPI" and shows up in failure messages.
    std::vector<std::pair<int, asn_TYPE_descriptor_t*>> all = {{-1, &asn_DEF_BIT_STRING}, {-1, &asn_DEF_INTEGER},
                                                               {-1, &asn_DEF_NULL},       {-1, &asn_DEF_OCTET_STRING},
                                                               {-1, &unsignedInteger}};
    for (const auto& [kpi, data] : MdmiKpiMap::sKpiMap) all.emplace_back(kpi, data.asnDescriptor);
    int types = 0, values = 0;
    for (const auto& [kpi, td] : all) {
        if (td == nullptr) continue;
        ++types;
        for (int n = 0; n < 40; ++n) {
            void* v = random.Make(td);
            // Ends the type rather than the draw. A type can still contribute fewer than 40 values
            // this way, and the floor on values below catches it if that becomes common.
            if (v == nullptr) break;
            std::vector<uint8_t> der(1 << 16);
            const asn_enc_rval_t rv = der_encode_to_buffer(td, v, der.data(), der.size());
            td->free_struct(td, v, 0);
            // A value that cannot be encoded, or does not fit the 65536 bytes, is skipped and not
            // counted.
            if (rv.encoded < 0) continue;
            // Cut to the encoding itself, because bytes after the value make the reader refuse.
            der.resize(static_cast<size_t>(rv.encoded));
            ++values;
            // The expected text comes from decoding these bytes again, not from the value made
            // above, so whatever encoding normalises affects both sides alike.
            const Printed expected = ByDecoding(td, der);
            const Printed read = ByReading(reader, td, der);
            ASSERT_TRUE(read.ok) << td->name << " (kpi " << kpi << ") is left to the decoder";
            ASSERT_TRUE(expected.ok) << td->name << " encodes what it does not decode";
            ASSERT_EQ(read.json, expected.json) << td->name;
            ASSERT_EQ(read.text, expected.text) << td->name;
        }
    }
    // Keeps the test from passing on next to nothing: at least 201 types, and at least 6001 values
    // out of the 40 tried per type.
    EXPECT_GT(types, 200);
    EXPECT_GT(values, 200 * 30);
}

// Encodings the reading does not take: it says so and leaves the text as it was, and the printer decodes.
TEST(AsnDerText, WhatItDoesNotTakeIsLeftUntouched) {
    // In 02 02 01 the length announces two content bytes where one follows. The native integer row
    // has nine content bytes, 01 and eight zeros, which is 2^64 and so one past what 64 bits hold.
    struct Case {
        const char* what;
        asn_TYPE_descriptor_t* type;
        std::vector<uint8_t> der;
    } cases[] = {
        {"nothing", &asn_DEF_INTEGER, {}},
        {"a length beyond the bytes", &asn_DEF_INTEGER, {0x02, 0x02, 0x01}},
        {"bytes after the value", &asn_DEF_INTEGER, {0x02, 0x01, 0x01, 0x00}},
        {"another tag", &asn_DEF_INTEGER, {0x04, 0x01, 0x01}},
        {"an indefinite length", &asn_DEF_OCTET_STRING, {0x24, 0x80, 0x04, 0x01, 0x61, 0x00, 0x00}},
        {"a constructed string", &asn_DEF_OCTET_STRING, {0x24, 0x03, 0x04, 0x01, 0x61}},
        {"a bit string without its unused-bits byte", &asn_DEF_BIT_STRING, {0x03, 0x00}},
        {"more than seven unused bits", &asn_DEF_BIT_STRING, {0x03, 0x02, 0x08, 0xFF}},
        {"a native integer wider than 64 bits", &asn_DEF_NativeInteger, {0x02, 0x09, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a sequence missing a member", &asn_DEF_MCC_MNC, {0x30, 0x02, 0xA0, 0x00}},
        {"a sequence with a member it does not have", &asn_DEF_MCC_MNC, {0x30, 0x06, 0xA0, 0x00, 0xA1, 0x00, 0x82, 0x00}},
    };
    AsnDerText reader;
    for (const Case& c : cases) {
        // Filled beforehand so that text appended before the reader gave up, or a cleared string,
        // would show.
        std::string out = "kept";
        // For the empty row data() may be a null pointer, with length 0.
        EXPECT_FALSE(reader.Append(c.type, c.der.data(), c.der.size(), AsnTextStyle::Json, out)) << c.what;
        EXPECT_EQ(out, "kept") << c.what;
    }
}
