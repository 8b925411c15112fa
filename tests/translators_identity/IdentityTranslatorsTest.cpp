#include <android/log.h>
#include <gtest/gtest.h>
#include <sys/system_properties.h>

#include "BandIndicator.h"
#include "Bandwidth.h"
#include "DeviceName.h"
#include "MCC-MNC.h"
#include "MibVersion.h"
#include "RoamingIndicator.h"
#include "mdmi_platform/log_capture.h"
#include "mdmi_platform/properties.h"
#include "support/PluginHarness.h"
#include "translators/common/KpiTypes.h"

using mdmi_test::Bytes;
using mdmi_test::Ints;
using mdmi_test::PluginHarness;

namespace {

// A version 1 serving cell record with every field available.
Bytes ServingCell() {
    Bytes b(32);
    b.at(1, 0, 1).at(2, 3, 2).at(8, 310, 2).at(10, 260, 2).at(12, 3, 1).at(13, 100, 1).at(14, 50, 1);
    b.at(18, 0x1234, 2).at(20, 1850, 4).at(24, 19850, 4).at(28, 1000, 4);
    return b;
}

long IntegerValue(int kpiType, const mdmi_test::Outcome& out) {
    auto v = PluginHarness::Get().decode<long>(kpiType, out);
    EXPECT_TRUE(v) << "value of kpi " << kpiType << " does not decode";
    return v ? *v : -1;
}

constexpr int kCellKpis[] = {kpi::mccMncValue,      kpi::bandIndicatorValue, kpi::dlBandwidthValue,
                             kpi::ulBandwidthValue, kpi::dlFrequencyValue,   kpi::ulFrequencyValue,
                             kpi::trackingAreaCode, kpi::cellIdValue};

}  // namespace

TEST(CellIdentity, IntegerValuesFromTheServingCellRecord) {
    auto& h = PluginHarness::Get();
    struct Case {
        int kpi;
        long value;
    } cases[] = {
        {kpi::bandIndicatorValue, 3}, {kpi::cellIdValue, 1000},        {kpi::dlFrequencyValue, 1850},
        {kpi::ulFrequencyValue, 19850}, {kpi::trackingAreaCode, 0x1234}, {kpi::dlBandwidthValue, 4},
        {kpi::ulBandwidthValue, 3},
    };
    for (const Case& c : cases) {
        auto out = h.icdRecord(c.kpi, 0x7100, 1, ServingCell());
        ASSERT_EQ(out.result, 1) << c.kpi;
        EXPECT_EQ(out.trap.oidText, h.translator(c.kpi)->objId()->text);
        EXPECT_EQ(IntegerValue(c.kpi, out), c.value) << c.kpi;
    }
}

TEST(CellIdentity, NothingToReportUsesEachTranslatorsMechanism) {
    auto& h = PluginHarness::Get();
    // Byte 1 not 0: all eight report nothing (result 2: SkipTranslate or a cleared result flag).
    Bytes notZero = ServingCell();
    notZero.at(1, 1, 1);
    for (int k : kCellKpis) EXPECT_EQ(h.icdRecord(k, 0x7100, 1, notZero).result, 2) << k;
    // Which mechanism: skip for the integer values, a cleared flag for bandwidths and MCC/MNC.
    for (int k : kCellKpis) {
        h.icdRecord(k, 0x7100, 1, notZero);
        const bool flagKpi = k == kpi::dlBandwidthValue || k == kpi::ulBandwidthValue || k == kpi::mccMncValue;
        EXPECT_EQ(h.translator(k)->skipped(), !flagKpi) << k;
        EXPECT_EQ(h.translator(k)->m_result, !flagKpi) << k;
    }
    // No body at all, and a body cut before the fields: nothing, whatever the version.
    for (int k : kCellKpis) {
        EXPECT_EQ(h.icdRecord(k, 0x7100, 7, {}).result, 2) << k;
        const std::vector<uint8_t> full = ServingCell();
        const std::vector<uint8_t> cut(full.begin(), full.begin() + 3);  // ends inside the band field
        EXPECT_EQ(h.icdRecord(k, 0x7100, 1, cut).result, 2) << k;
    }
    // Version 2: nothing, and the base is told nothing.
    for (int k : kCellKpis) EXPECT_EQ(h.icdRecord(k, 0x7100, 2, ServingCell()).result, 0) << k;
    // Another record id, or an ICD event with the same id: not theirs.
    for (int k : kCellKpis) {
        EXPECT_EQ(h.icdRecord(k, 0x7101, 1, ServingCell()).result, 0) << k;
        EXPECT_EQ(h.icdEvent(k, 0x7100, 1, ServingCell()).result, 0) << k;
    }
}

TEST(CellIdentity, NotAvailableValues) {
    auto& h = PluginHarness::Get();
    struct Case {
        int kpi;
        size_t offset;
        uint64_t value;
        int width;
        int result;
    } cases[] = {
        {kpi::bandIndicatorValue, 2, 0xFFFF, 2, 2},   {kpi::cellIdValue, 28, 0xFFFFFFFF, 4, 2},
        {kpi::dlFrequencyValue, 20, 0xFFFFFFFF, 4, 2}, {kpi::ulFrequencyValue, 24, 0xFFFFFFFF, 4, 2},
        {kpi::dlBandwidthValue, 13, 255, 1, 2},        {kpi::ulBandwidthValue, 14, 255, 1, 2},
        {kpi::trackingAreaCode, 2, 0xFFFF, 2, 2},      // a band of 0xFFFF suppresses the code
        {kpi::trackingAreaCode, 18, 0xFFFF, 2, 1},     // the code itself may read 0xFFFF
    };
    for (const Case& c : cases) {
        Bytes b = ServingCell();
        b.at(c.offset, c.value, c.width);
        EXPECT_EQ(h.icdRecord(c.kpi, 0x7100, 1, b).result, c.result) << c.kpi << "@" << c.offset;
    }
}

TEST(CellIdentity, BandwidthCodes) {
    auto& h = PluginHarness::Get();
    const std::pair<int, long> codes[] = {{14, 1}, {30, 2}, {50, 3}, {100, 4}, {150, 5}, {200, 6}, {0, 1}, {254, 1}};
    for (auto [code, value] : codes) {
        Bytes b = ServingCell();
        b.at(13, code, 1);
        auto out = h.icdRecord(kpi::dlBandwidthValue, 0x7100, 1, b);
        ASSERT_EQ(out.result, 1) << code;
        EXPECT_EQ(IntegerValue(kpi::dlBandwidthValue, out), value) << code;
    }
}

TEST(CellIdentity, MccMncDigits) {
    auto& h = PluginHarness::Get();
    struct Case {
        uint16_t mcc, mnc;
        uint8_t digits;
        std::vector<long> mccDigits, mncDigits;
        int result;
    } cases[] = {
        {310, 260, 3, {3, 1, 0}, {2, 6, 0}, 1},
        {310, 260, 2, {3, 1, 0}, {2, 6}, 1},
        {0xFFFF, 260, 3, {}, {2, 6, 0}, 1},
        {310, 0xFFFF, 3, {3, 1, 0}, {}, 1},
        {0xFFFF, 0xFFFF, 3, {}, {}, 2},
        {1, 5, 2, {0, 0, 1}, {0, 0}, 1},
    };
    for (const Case& c : cases) {
        Bytes b = ServingCell();
        b.at(8, c.mcc, 2).at(10, c.mnc, 2).at(12, c.digits, 1);
        auto out = h.icdRecord(kpi::mccMncValue, 0x7100, 1, b);
        ASSERT_EQ(out.result, c.result) << c.mcc << "/" << c.mnc;
        if (c.result != 1) continue;
        auto v = h.decode<MCC_MNC_t>(kpi::mccMncValue, out);
        ASSERT_TRUE(v);
        EXPECT_EQ(Ints(v->mcc.list), c.mccDigits);
        EXPECT_EQ(Ints(v->mnc.list), c.mncDigits);
    }
}

// A path reads only the fields it needs: without an MNC the digit count byte at 12 is never read, so a
// body that ends before it still gives the MCC.
TEST(CellIdentity, MccWithoutMncNeedsNoDigitCount) {
    auto& h = PluginHarness::Get();
    const std::vector<uint8_t> body = Bytes().u8(0).u8(0).u16(3).u32(0).u16(310).u16(0xFFFF);
    ASSERT_EQ(body.size(), 12u);
    auto out = h.icdRecord(kpi::mccMncValue, 0x7100, 1, body);
    ASSERT_EQ(out.result, 1);
    auto v = h.decode<MCC_MNC_t>(kpi::mccMncValue, out);
    ASSERT_TRUE(v);
    EXPECT_EQ(Ints(v->mcc.list), (std::vector<long>{3, 1, 0}));
    EXPECT_EQ(v->mnc.list.count, 0);
    const std::vector<uint8_t> cut(body.begin(), body.end() - 1);
    EXPECT_EQ(h.icdRecord(kpi::mccMncValue, 0x7100, 1, cut).result, 2);
}

TEST(DeviceValues, DeviceNameFromTheModelProperty) {
    auto& h = PluginHarness::Get();
    mdmi_platform::ClearProperties();
    EXPECT_EQ(h.value(kpi::deviceName, 0).result, 0);  // empty property: no value, the base is not told
    __system_property_set("ro.product.model", "Korvane K9");
    auto out = h.value(kpi::deviceName, 0);
    ASSERT_EQ(out.result, 1);
    auto v = h.decode<DeviceName_t>(kpi::deviceName, out);
    ASSERT_TRUE(v);
    EXPECT_EQ(mdmi_test::Text(*v), "Korvane K9");
    EXPECT_EQ(h.value(kpi::deviceName, 1).result, 0);  // id 1 is the MIB version's
    mdmi_platform::ClearProperties();
}

TEST(DeviceValues, MibVersionIsAlways282) {
    auto& h = PluginHarness::Get();
    auto out = h.value(kpi::mibVersion, 1);
    ASSERT_EQ(out.result, 1);
    EXPECT_EQ(out.trap.oidText, "1.1.1.2");
    auto v = h.decode<MibVersion_t>(kpi::mibVersion, out);
    ASSERT_TRUE(v);
    EXPECT_EQ(mdmi_test::Text(*v), "2.8.2");
}

namespace {
Bytes Roaming(uint32_t version, uint32_t field, uint8_t roamingByte, const std::string& plmn, const std::string& name) {
    Bytes b;
    b.u32(version).u32(field).u8(roamingByte);
    b.u32(plmn.empty() ? 0 : plmn.size() + 1).u32(name.empty() ? 0 : name.size() + 1);
    return b.text(plmn).text(name);
}
}  // namespace

TEST(RoamingIndicator, MembersFromTheRoamingMessage) {
    auto& h = PluginHarness::Get();
    auto out = h.ap(kpi::roamingIndicator, 21, Roaming(1, 1, 0, "310260", "Test"));
    ASSERT_EQ(out.result, 1);
    auto v = h.decode<RoamingIndicator_t>(kpi::roamingIndicator, out);
    ASSERT_TRUE(v);
    EXPECT_NE(v->isRoaming, 0);  // DER true decodes as a non-zero byte
    EXPECT_EQ(mdmi_test::Text(v->operatorName), "Test");
    EXPECT_EQ(Ints(v->servingPlmn.mcc.list), (std::vector<long>{3, 1, 0}));
    EXPECT_EQ(Ints(v->servingPlmn.mnc.list), (std::vector<long>{2, 6, 0}));
    EXPECT_EQ(Ints(v->homePlmn.mcc.list), (std::vector<long>{0, 0, 1}));
    EXPECT_EQ(Ints(v->homePlmn.mnc.list), (std::vector<long>{0, 1}));
    EXPECT_EQ(Ints(v->referencePlmn.mnc.list), (std::vector<long>{0, 0, 1}));
    EXPECT_EQ(h.translator(kpi::roamingIndicator)->m_roamingReportInterval, 1000);

    auto home = h.decode<RoamingIndicator_t>(kpi::roamingIndicator,
                                            h.ap(kpi::roamingIndicator, 21, Roaming(1, 1, 1, "31026", "")));
    ASSERT_TRUE(home);
    EXPECT_EQ(home->isRoaming, 0);
    EXPECT_EQ(Ints(home->servingPlmn.mnc.list), (std::vector<long>{2, 6}));
    EXPECT_EQ(home->operatorName.size, 0);
    auto noPlmn = h.decode<RoamingIndicator_t>(kpi::roamingIndicator,
                                              h.ap(kpi::roamingIndicator, 21, Roaming(1, 1, 0, "", "Op")));
    ASSERT_TRUE(noPlmn);
    EXPECT_EQ(noPlmn->servingPlmn.mcc.list.count, 0);
}

// The serving PLMN from the text's characters, read as unsigned bytes: a high byte gives the same value on
// x86 (signed char) and arm64 (unsigned char). The digit type allows 0 to 9, so a list with any other
// character stays empty, as an unknown MCC or MNC; the rest of the value is still reported.
TEST(RoamingIndicator, ServingPlmnDigitsCaseTable) {
    auto& h = PluginHarness::Get();
    using Digits = std::vector<long>;
    struct Case {
        const char* what;
        std::string plmn;
        Digits mcc, mnc;
    } const cases[] = {
        {"six digits", "310260", {3, 1, 0}, {2, 6, 0}},
        {"five digits", "31026", {3, 1, 0}, {2, 6}},
        {"0xFF in the MCC", "\xFF" "10260", {}, {2, 6, 0}},
        {"0xFF in the MNC", "310" "\xFF" "60", {3, 1, 0}, {}},
        {"0xFF as the sixth digit", "31026\xFF", {3, 1, 0}, {}},
        {"0x80 in the MCC", "3\x80" "0260", {}, {2, 6, 0}},
        {"0xB0 ('0' with the high bit) in the MNC", "310\xB0" "60", {3, 1, 0}, {}},
        {"0xB9 ('9' with the high bit) in the MCC", "\xB9" "10260", {}, {2, 6, 0}},
        {"'/' just below '0'", "31/260", {}, {2, 6, 0}},
        {"':' just above '9'", "3102:0", {3, 1, 0}, {}},
        {"all 0xFF", "\xFF\xFF\xFF\xFF\xFF\xFF", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto out = h.ap(kpi::roamingIndicator, 21, Roaming(1, 1, 0, c.plmn, "Op"));
        ASSERT_EQ(out.result, 1);
        auto v = h.decode<RoamingIndicator_t>(kpi::roamingIndicator, out);
        ASSERT_TRUE(v);
        EXPECT_EQ(Ints(v->servingPlmn.mcc.list), c.mcc);
        EXPECT_EQ(Ints(v->servingPlmn.mnc.list), c.mnc);
        EXPECT_EQ(mdmi_test::Text(v->operatorName), "Op");
        EXPECT_EQ(Ints(v->homePlmn.mcc.list), (Digits{0, 0, 1}));
    }
    // A text of no digits at all is encoded exactly as a message without a PLMN.
    auto valueOf = [&](const std::string& plmn) {
        auto out = h.ap(kpi::roamingIndicator, 21, Roaming(1, 1, 0, plmn, "Op"));
        EXPECT_EQ(out.result, 1);
        return std::vector<uint8_t>(out.trap.value, out.trap.value + out.trap.valueLength);
    };
    EXPECT_EQ(valueOf("\xFF\xFF\xFF\xFF\xFF\xFF"), valueOf(""));
}

TEST(RoamingIndicator, RefusalsAndLogs) {
    auto& h = PluginHarness::Get();
    mdmi_platform::ScopedLogCapture capture;
    EXPECT_EQ(h.ap(kpi::roamingIndicator, 21, Roaming(2, 1, 0, "310260", "Test")).result, 2);
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "roamingIndicator", "Not supoprted version = 2"));
    EXPECT_EQ(h.ap(kpi::roamingIndicator, 21, Roaming(1, 0, 0, "310260", "Test")).result, 2);
    // Sizes pointing past the record: nothing is read outside it.
    Bytes cut = Roaming(1, 1, 0, "310260", "Test");
    cut.at(13, 500, 4);
    EXPECT_EQ(h.ap(kpi::roamingIndicator, 21, cut).result, 2);
    EXPECT_EQ(h.ap(kpi::roamingIndicator, 21, Bytes().u32(1)).result, 2);
    EXPECT_EQ(h.ap(kpi::roamingIndicator, 20, Roaming(1, 1, 0, "310260", "Test")).result, 0);
}

// Only the digits a PLMN uses are read: seven announced (size field 8) take the MCC from the first three and
// the MNC from the fourth and fifth, so a message that ends after six of them still gives its value.
TEST(RoamingIndicator, OnlyTheDigitsUsedMustBeDelivered) {
    auto& h = PluginHarness::Get();
    Bytes b;
    b.u32(1).u32(1).u8(0).u32(8).u32(0).text("310260");
    auto out = h.ap(kpi::roamingIndicator, 21, b);
    ASSERT_EQ(out.result, 1);
    auto v = h.decode<RoamingIndicator_t>(kpi::roamingIndicator, out);
    ASSERT_TRUE(v);
    EXPECT_EQ(Ints(v->servingPlmn.mcc.list), (std::vector<long>{3, 1, 0}));
    EXPECT_EQ(Ints(v->servingPlmn.mnc.list), (std::vector<long>{2, 6}));
    Bytes five;
    five.u32(1).u32(1).u8(0).u32(8).u32(0).text("3102");
    EXPECT_EQ(h.ap(kpi::roamingIndicator, 21, five).result, 2) << "the fifth digit is missing";
}

TEST(FooBar, LogsTheTestMessageAndNeverReportsAValue) {
    auto& h = PluginHarness::Get();
    mdmi_platform::ScopedLogCapture capture;
    Bytes b;
    b.u32(1).u8(0xAB).u32(2).u8(1).u16(0xFFFB).u32(42).u32(0x3FC00000).u64(7).u64(0x3FF8000000000000ULL);
    b.u32(3).u32(1).raw({0xCA, 0xFE}).text("ABC").u32(1).u32(2);
    EXPECT_EQ(h.ap(kpi::fooBar, 0, b).result, 2);
    const char* tag = "fooBar";
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_DEBUG, tag, "Received APM_MSG_FOO_BAR, data_len = 57"));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_DEBUG, tag, "version=1"));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_DEBUG, tag,
                                 "byte=ab, bool=1, short=-5, int=42, float=1.500000, long=7, double=1.500000"));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_DEBUG, tag, "byteLen=2, strLen=3, listSize=1"));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_DEBUG, tag, "Bytes:"));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_DEBUG, tag, "Payload: CAFE"));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_DEBUG, tag, "String:ABC"));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_DEBUG, tag, "[0]foo=1, bar=2"));

    capture.Take();
    EXPECT_EQ(h.ap(kpi::fooBar, 0, Bytes().u32(3)).result, 2);
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, tag, "Not supoprted version = 3"));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_DEBUG, tag, "Payload: 03000000"));
    // A list size reaching past the record prints only the pairs that are there.
    capture.Take();
    Bytes longList = b;
    longList.at(40, 1000, 4);
    EXPECT_EQ(h.ap(kpi::fooBar, 0, longList).result, 2);
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_DEBUG, tag, "[0]foo=1, bar=2"));
}
