// The translator form's rows and engine on local translators (not registered: the registry is for KPIs):
// BOOLEAN, OPTIONAL, octet-string and list rows, guards, chains, EM fields, and the outcome it decides.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

#include "EmbmsSessionStartEvent.h"
#include "IcdFrame.h"
#include "MacTimingAdvance.h"
#include "RoamingIndicator.h"
#include "mdmi_platform/wall_clock.h"
#include "translators/common/TimeStamp.h"
#include "translators/common/TranslatorForm.h"

using namespace mdmi::form;

namespace {

// A translator whose TranslateEx is a function of the test.
class LocalTranslator : public BaseTranslator {
public:
    explicit LocalTranslator(const asn_TYPE_descriptor_t* d, std::function<void(BaseTranslator&, KpiObj&)> body)
        : BaseTranslator(false), m_body(std::move(body)) {
        setAsnDescriptor(d);
    }
    void TranslateEx(KpiObj& kpiObj) override { m_body(*this, kpiObj); }

private:
    std::function<void(BaseTranslator&, KpiObj&)> m_body;
};

struct Result {
    bool matched, skipped, flag, value;
    std::vector<uint8_t> bytes;
};

// in may be null, which runs the body with no input at all. The current input is held by
// BaseTranslator and not by t, so it is set before beginTranslation() and TranslateEx() and
// cleared after them; otherwise a pointer to a test's local input would stay behind. obj ends with
// this function, hence the copy of its bytes into the result.
Result Translate(LocalTranslator& t, const TranslatorInput* in) {
    BaseTranslator::SetCurrentInput(in);
    t.beginTranslation();
    KpiObj obj;
    t.TranslateEx(obj);
    BaseTranslator::SetCurrentInput(nullptr);
    size_t n = 0;
    const uint8_t* bytes = obj.GetByteArray(n);
    Result r{t.matched(), t.skipped(), t.m_result, bytes != nullptr, {}};
    if (bytes != nullptr) r.bytes.assign(bytes, bytes + n);
    return r;
}

// An ICD input over a frame the caller keeps.
struct IcdInput {
    // in.data points into this object's own frame, so a copy of an IcdInput would still point at
    // the source's buffer; the tests keep them as named locals. The header is parsed from the same
    // bytes, and icdValid keeps whether that worked.
    IcdInput(bool record, uint16_t id, uint8_t version, const std::vector<uint8_t>& body)
        : frame(MakeIcdFrame(record, record ? 0 : 2, version, id, 0, 0, body)) {
        in.source = KPI_SOURCE_ICD;
        in.data = frame.data();
        in.length = frame.size();
        in.icdValid = ParseIcdFrame(frame.data(), frame.size(), in.icd);
    }
    std::vector<uint8_t> frame;
    TranslatorInput in;
};

// Gives null when the bytes do not decode, which covers a Result without a value: an empty buffer
// is not a complete BER encoding. On failure ber_decode can leave a partly built structure, so it
// is freed here. On success the caller owns the structure and releases it with ASN_STRUCT_FREE.
template <typename T>
T* Decode(asn_TYPE_descriptor_t& d, const Result& r) {
    void* v = nullptr;
    if (ber_decode(nullptr, &d, &v, r.bytes.data(), r.bytes.size()).code != RC_OK) {
        ASN_STRUCT_FREE(d, v);
        return nullptr;
    }
    return static_cast<T*>(v);
}

constexpr Row<long> kDigit[] = {Value(U8(0))};

}  // namespace

TEST(TranslatorForm, BooleanOctetStringAndListRows) {
    static constexpr Row<RoamingIndicator_t> kRows[] = {
        {&RoamingIndicator_t::isRoaming, Bit(U8(0), 1)},
        {&RoamingIndicator_t::operatorName, Octets(4, U8(1), 3)},  // min(b1, 3) bytes from 4
    };
    LocalTranslator t(&asn_DEF_RoamingIndicator, [](BaseTranslator& self, KpiObj& obj) {
        TranslateValue<RoamingIndicator_t>(self, obj, Record(0x7000), [](Reader& r, RoamingIndicator_t& v) {
            // The rows run first, and the count byte is not read if they fail. For the first input
            // b0 = 0x02 has bit 1 set, and min(5, 3) gives three bytes from offset 4, so the name
            // is abc and the d at offset 7 stays out.
            return FillRows(r, v, kRows) && FillList(r, v.servingPlmn.mcc.list, 8, 2, r.u8(2), kDigit);
        });
    });
    // b0 bit 1 set, name length 5 (cut to 3), three digits of two bytes from offset 8.
    IcdInput ok(true, 0x7000, 1, {0x02, 5, 3, 0, 'a', 'b', 'c', 'd', 3, 0, 1, 0, 0, 0});
    Result r = Translate(t, &ok.in);
    ASSERT_TRUE(r.value);
    RoamingIndicator_t* v = Decode<RoamingIndicator_t>(asn_DEF_RoamingIndicator, r);
    ASSERT_NE(v, nullptr);
    EXPECT_NE(v->isRoaming, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(v->operatorName.buf), v->operatorName.size), "abc");
    ASSERT_EQ(v->servingPlmn.mcc.list.count, 3);
    EXPECT_EQ(*v->servingPlmn.mcc.list.array[0], 3);
    EXPECT_EQ(*v->servingPlmn.mcc.list.array[1], 1);
    EXPECT_EQ(*v->servingPlmn.mcc.list.array[2], 0);
    ASN_STRUCT_FREE(asn_DEF_RoamingIndicator, v);

    // The list announces a fourth entry the record does not hold: nothing, by the result flag.
    IcdInput cut(true, 0x7000, 1, {0x02, 5, 4, 0, 'a', 'b', 'c', 'd', 3, 0, 1, 0, 0, 0});
    // The fourth entry would start at 8 + 3 * 2 = 14, but the body ends at offset 13. Three digits
    // were readable, yet the whole value is dropped instead of a shorter list being reported.
    r = Translate(t, &cut.in);
    EXPECT_FALSE(r.value);
    EXPECT_TRUE(r.matched);
    EXPECT_FALSE(r.flag);
    EXPECT_FALSE(r.skipped);
}

TEST(TranslatorForm, OptionalMembersGuardsAndOutcomes) {
    static constexpr Row<EmbmsSessionStartEvent_t> kRows[] = {
        {&EmbmsSessionStartEvent_t::sessionId, U16(2)},
        NothingWhen(U8(1), 255),
    };
    LocalTranslator t(&asn_DEF_EmbmsSessionStartEvent, [](BaseTranslator& self, KpiObj& obj) {
        TranslateTable<EmbmsSessionStartEvent_t, kRows>(self, obj, Event(0x7001, Skip));
    });
    IcdInput ok(false, 0x7001, 1, {0, 1, 0x34, 0x12});
    Result r = Translate(t, &ok.in);
    ASSERT_TRUE(r.value);
    auto* v = Decode<EmbmsSessionStartEvent_t>(asn_DEF_EmbmsSessionStartEvent, r);
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->sessionId, nullptr);
    EXPECT_EQ(*v->sessionId, 0x1234);
    ASN_STRUCT_FREE(asn_DEF_EmbmsSessionStartEvent, v);

    // The cut body lacks byte 3, the high half of U16(2). An empty body is skipped even in version
    // 9, while a full body in version 2 is matched but not skipped, so the missing body is told
    // ahead of the version. A record does not match an event's id at all.
    const struct {
        const char* what;
        bool record;
        uint8_t version;
        std::vector<uint8_t> body;
        bool matched, skipped;
    } cases[] = {
        {"guard holds", false, 1, {0, 255, 0x34, 0x12}, true, true},
        {"cut", false, 1, {0, 1, 0x34}, true, true},
        {"no body, another version", false, 9, {}, true, true},
        {"another version", false, 2, {0, 1, 0x34, 0x12}, true, false},
        {"a record of the same id", true, 1, {0, 1, 0x34, 0x12}, false, false},
    };
    for (const auto& c : cases) {
        IcdInput in(c.record, 0x7001, c.version, c.body);
        r = Translate(t, &in.in);
        EXPECT_FALSE(r.value) << c.what;
        EXPECT_EQ(r.matched, c.matched) << c.what;
        EXPECT_EQ(r.skipped, c.skipped) << c.what;
        EXPECT_TRUE(r.flag) << c.what;  // Skip is this translator's mechanism
    }
}

TEST(TranslatorForm, ChainsDecideAtTheFirstInputOfTheirOwnAndNameEveryCheck) {
    // An Event without ofVersion() takes version 1 here. Version 2 goes to the second branch,
    // whose 100 + version cannot be mistaken for the byte the first branch copies: 102 against 7.
    LocalTranslator t(&asn_DEF_MacTimingAdvance, [](BaseTranslator& self, KpiObj& obj) {
        TranslateChain<MacTimingAdvance_t>(
            self, obj, ClearResult,
            On(Event(0x7001), [](Reader& r, MacTimingAdvance_t& v) {
                v.timingAdvance = r.u8(0);
                return r.u8(1) == 0;
            }),
            On(Event(0x7001).ofVersion(2), [](Reader& r, MacTimingAdvance_t& v) {
                v.timingAdvance = 100 + r.version();
                return true;
            }),
            On(Em("MSG_ID_EM_TEST"), [](EmReader& r, MacTimingAdvance_t& v) {
                v.timingAdvanceTimer = r.i32("timer");
                return true;
            }));
    });
    // The first run names all three inputs (the two versions share one check).
    Translate(t, nullptr);
    ASSERT_EQ(t.trapTable().size(), 2u);
    EXPECT_EQ(t.trapTable()[1].emName, "MSG_ID_EM_TEST");

    IcdInput v1(false, 0x7001, 1, {7, 0});
    auto* value = Decode<MacTimingAdvance_t>(asn_DEF_MacTimingAdvance, Translate(t, &v1.in));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->timingAdvance, 7);
    ASN_STRUCT_FREE(asn_DEF_MacTimingAdvance, value);

    IcdInput v2(false, 0x7001, 2, {7, 1});
    value = Decode<MacTimingAdvance_t>(asn_DEF_MacTimingAdvance, Translate(t, &v2.in));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->timingAdvance, 102);
    ASN_STRUCT_FREE(asn_DEF_MacTimingAdvance, value);

    // Version 1 belongs to the first branch, and byte 1 = 1 makes it return false. The input then
    // gives no value, and ClearResult leaves the flag false.
    IcdInput nothing(false, 0x7001, 1, {7, 1});
    Result r = Translate(t, &nothing.in);
    EXPECT_FALSE(r.value);
    EXPECT_FALSE(r.flag);

    MapEmMessage em("MSG_ID_EM_TEST");
    em.setInt("timer", -3);
    TranslatorInput in;
    in.source = KPI_SOURCE_EM;
    in.em = &em;
    value = Decode<MacTimingAdvance_t>(asn_DEF_MacTimingAdvance, Translate(t, &in));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->timingAdvanceTimer, -3);
    ASN_STRUCT_FREE(asn_DEF_MacTimingAdvance, value);

    MapEmMessage missing("MSG_ID_EM_TEST");  // the field is absent: nothing
    // The message has the same name but no timer. The branch itself returns true, so it is the
    // failed field read that withholds the value.
    in.em = &missing;
    r = Translate(t, &in);
    EXPECT_FALSE(r.value);
    EXPECT_FALSE(r.flag);
}

TEST(TranslatorForm, LookupTables) {
    static constexpr int kTable[] = {5, kNoEntry, 7};
    long out = -1;
    EXPECT_TRUE(Lookup(kTable, 0, out));
    EXPECT_EQ(out, 5);
    // Index 1 holds kNoEntry and index 3 is past the last index, 2. Both give false and leave out
    // as it was, at 5.
    EXPECT_FALSE(Lookup(kTable, 1, out));
    EXPECT_FALSE(Lookup(kTable, 3, out));
    EXPECT_EQ(out, 5);
    EXPECT_TRUE(Lookup(kTable, 2, out));
    EXPECT_EQ(out, 7);
}

TEST(TimeStamps, UtcOfTheOneWallClockAndLocalCalendarTime) {
    // 2015-01-31T23:59:59.123456Z.
    const uint64_t micros = 1422748799123456ull;
    mdmi_platform::SetInputTime(micros);
    mdmi::CalendarTime t{};
    ASSERT_TRUE(mdmi::UtcNow(t));
    mdmi_platform::SetInputTime(0);
    EXPECT_EQ(t.year, 2015);
    EXPECT_EQ(t.month, 1);
    EXPECT_EQ(t.day, 31);
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 59);
    EXPECT_EQ(t.second, 59);
    EXPECT_EQ(t.millisecond, 123);
    // Cleared, the clock is the system's again.
    EXPECT_GT(mdmi_platform::WallClockMicros(), micros);

    // With TZ set to UTC local time equals UTC, so the same instant gives the same day on any
    // machine; tzset() makes the C library take up the new value. LocalCalendarTime() takes
    // milliseconds, hence the division by 1000.
    setenv("TZ", "UTC", 1);
    tzset();
    ASSERT_TRUE(mdmi::LocalCalendarTime(micros / 1000, t));
    EXPECT_EQ(t.day, 31);
    EXPECT_EQ(t.millisecond, 123);
}
