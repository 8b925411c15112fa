// The monitor vocabulary: text forms, ICD categories, the logging rule and the property helpers.
#include <android/log.h>
#include <gtest/gtest.h>
#include <sys/system_properties.h>

#include <cstring>
#include <string>

#include "decoder/DecoderTestSupport.h"
#include "libmdmonitor/core/MonitorVocabulary.h"
#include "mdmi_platform/log_capture.h"
#include "mdmi_platform/properties.h"

using namespace libmdmonitor;

namespace {

// Matching is exact, so a different case or a trailing space gives TRAP_TYPE_NONE, as do empty and
// null text. The way back is checked only for real types, because several texts share
// TRAP_TYPE_NONE.
TEST(MonitorVocabulary, TrapTypeTextForms) {
    const struct {
        const char* text;
        TRAP_TYPE type;
    } cases[] = {
        {"OTA", TRAP_TYPE_OTA},        {"EM", TRAP_TYPE_EM},         {"VoLTE", TRAP_TYPE_VOLTE},
        {"PSTIME", TRAP_TYPE_PSTIME},  {"IP", TRAP_TYPE_IP},         {"ICD_RECORD", TRAP_TYPE_ICD_RECORD},
        {"ICD_EVENT", TRAP_TYPE_ICD_EVENT}, {"em", TRAP_TYPE_NONE},  {"OTA ", TRAP_TYPE_NONE},
        {"", TRAP_TYPE_NONE},          {nullptr, TRAP_TYPE_NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        EXPECT_EQ(StrToTrapType(c.text), c.type);
        if (c.type != TRAP_TYPE_NONE) {
            EXPECT_STREQ(ToTrapStr(c.type), c.text);
        }
    }
    // These lie outside the valid range 2 to 8. 258 is 256 + 2, so a lookup that kept only the low
    // byte would wrongly accept it.
    for (int v : {0, 1, 9, -1, 258})
        EXPECT_EQ(ToTrapStr(static_cast<TRAP_TYPE>(v)), nullptr) << v;
    ASSERT_EQ(TRAP_TYPE_TABLE_SIZE, 7u);
    // The table order is part of the contract: entry i holds type i + 2. The size is asserted
    // first, so the loop stays inside this array of seven.
    const int order[] = {2, 3, 4, 5, 6, 7, 8};
    for (size_t i = 0; i < TRAP_TYPE_TABLE_SIZE; ++i) EXPECT_EQ(trapTypeTable[i].type, order[i]);
}

TEST(MonitorVocabulary, IPPayloadFormatTextForms) {
    EXPECT_EQ(StrToIPDataPayloadFormat("decrypted"), IP_DATA_PAYLOAD_FORMAT_DECRYPTED);
    EXPECT_EQ(StrToIPDataPayloadFormat("encrypted"), IP_DATA_PAYLOAD_FORMAT_ENCRYPTED);
    EXPECT_EQ(StrToIPDataPayloadFormat("Encrypted"), IP_DATA_PAYLOAD_FORMAT_UNKNOWN);
    EXPECT_EQ(StrToIPDataPayloadFormat(nullptr), IP_DATA_PAYLOAD_FORMAT_UNKNOWN);
    EXPECT_STREQ(ToIPDataPayloadFormatStr(IP_DATA_PAYLOAD_FORMAT_DECRYPTED), "decrypted");
    EXPECT_STREQ(ToIPDataPayloadFormatStr(IP_DATA_PAYLOAD_FORMAT_ENCRYPTED), "encrypted");
    // The unknown format has no text form and gives null, not an empty string, so a caller has to
    // check before using the result as text.
    EXPECT_EQ(ToIPDataPayloadFormatStr(IP_DATA_PAYLOAD_FORMAT_UNKNOWN), nullptr);
    EXPECT_EQ(ToIPDataPayloadFormatStr(static_cast<IP_DATA_PAYLOAD_FORMAT>(3)), nullptr);
}

// The rows sit on the range edges: 0x22FF is still IMS, 0x2300 to 0x237F is category 4, and 0x2380
// is unknown again. The whole id counts: 0x19000 and 0x100007000 would pass as NR and LTE if their
// upper bits were dropped. The last row needs a 64-bit unsigned long.
TEST(MonitorVocabulary, ICDCategoryOfIds) {
    const struct {
        unsigned long id;
        ICD_CATEGORY category;
    } cases[] = {
        {0x7000, ICD_CATEGORY_LTE},  {0x7FFF, ICD_CATEGORY_LTE},    {0x9000, ICD_CATEGORY_NR},
        {0x9ABC, ICD_CATEGORY_NR},   {0x2000, ICD_CATEGORY_IMS},    {0x22FF, ICD_CATEGORY_IMS},
        {0x2300, ICD_CATEGORY_4},    {0x237F, ICD_CATEGORY_4},      {0x2380, ICD_CATEGORY_UNKNOW},
        {0x2FFF, ICD_CATEGORY_UNKNOW}, {0x19000, ICD_CATEGORY_UNKNOW}, {0x8000, ICD_CATEGORY_UNKNOW},
        {0, ICD_CATEGORY_UNKNOW},    {0x100007000UL, ICD_CATEGORY_UNKNOW},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckICDIdCategory(c.id), c.category) << std::hex << c.id;
}

TEST(MonitorVocabulary, ICDCategoryTexts) {
    EXPECT_STREQ(ToICDCategoryStr(ICD_CATEGORY_LTE), "ICD_CATEGORY_LTE");
    EXPECT_STREQ(ToICDCategoryStr(ICD_CATEGORY_NR), "ICD_CATEGORY_NR");
    EXPECT_STREQ(ToICDCategoryStr(ICD_CATEGORY_IMS), "ICD_CATEGORY_IMS");
    EXPECT_STREQ(ToICDCategoryStr(ICD_CATEGORY_UNKNOW), "ICD_CATEGORY_UNKNOW");
    for (unsigned v : {0u, 4u, 6u, 0xFFFFFFFFu}) EXPECT_STREQ(ToICDCategoryStr(static_cast<ICD_CATEGORY>(v)), "??");
}

class MonitorLogLevel : public ::testing::Test {
protected:
    // The level is a global, so it is put back to 6 to keep one test's setting from reaching the
    // next.
    void TearDown() override { monitorDebugLevel = 6; }
    mdmi_platform::ScopedLogCapture capture;
};

// The five messages have Android priorities 2 (verbose) to 6 (error), and one is written when its
// priority is at least the level. Level 3 therefore drops only verbose and writes four, while 7
// and above silence even errors.
TEST_F(MonitorLogLevel, LevelDecidesWhichPrioritiesAreWritten) {
    const struct {
        int level;
        size_t written;  // of the five messages verbose..error
    } cases[] = {{6, 1}, {5, 2}, {3, 4}, {2, 5}, {0, 5}, {7, 0}, {100, 0}};
    for (const auto& c : cases) {
        monitorDebugLevel = c.level;
        // Empties the capture so that the count below covers this level alone.
        capture.Take();
        MDM_LOGV("v");
        MDM_LOGD("d");
        MDM_LOGI("i");
        MDM_LOGW("w");
        MDM_LOGE("e");
        auto records = capture.Take();
        EXPECT_EQ(records.size(), c.written) << "level " << c.level;
        for (const auto& r : records) {
            EXPECT_EQ(r.tag, "libmdmonitor");
            // Together with the count, this pins down which messages passed, not just how many.
            EXPECT_GE(r.priority, c.level);
        }
    }
}

// The arguments of a suppressed message are not evaluated at all. Code must not rely on side
// effects inside a log call, since they would vanish with the level.
TEST_F(MonitorLogLevel, MessageBelowTheLevelIsNotFormatted) {
    monitorDebugLevel = 6;
    int evaluated = 0;
    auto counted = [&evaluated]() { return ++evaluated; };
    MDM_LOGD("never formatted %d", counted());
    EXPECT_EQ(evaluated, 0);
    MDM_LOGE("formatted %d", counted());
    EXPECT_EQ(evaluated, 1);
}

// The new level is stored before the announcement, which is an info message and obeys that new
// level. Going from 5 to 4 is announced because info has priority 4; under the old level it would
// have been dropped.
TEST_F(MonitorLogLevel, SetDebugLevelAnnouncesOnlyWhenInfoIsLetThrough) {
    SetDebugLevel(5);
    EXPECT_EQ(monitorDebugLevel, 5);
    EXPECT_TRUE(capture.Take().empty());
    SetDebugLevel(4);
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_INFO, "libmdmonitor", "Log level set to [4]"));
    capture.Take();
    SetDebugLevel(-3);  // no range check
    EXPECT_EQ(monitorDebugLevel, -3);
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_INFO, "libmdmonitor", "Log level set to [-3]"));
    SetDebugLevel(42);
    EXPECT_EQ(monitorDebugLevel, 42);
}

class MonitorProperties : public ::testing::Test {
protected:
    // Properties outlive a single test, so they are cleared on both sides: no test sees earlier
    // values or leaves its own behind.
    void SetUp() override { mdmi_platform::ClearProperties(); }
    void TearDown() override { mdmi_platform::ClearProperties(); }
};

TEST_F(MonitorProperties, UnsetPropertyTakesTheDefault) {
    char value[PROP_VALUE_MAX];
    // The return value is the length of the text stored in the buffer, here 1 for the default "0".
    EXPECT_EQ(property_get("persist.test.unset", value, "0"), 1);
    EXPECT_STREQ(value, "0");
    EXPECT_EQ(getProperty("persist.test.unset", "0"), "0");
    EXPECT_EQ(getProperty("persist.test.unset", nullptr), "");
    EXPECT_FALSE(checkSysPropEq("persist.test.unset", "1", "0"));
    EXPECT_TRUE(checkSysPropEq("persist.test.unset", "0", "0"));
    // With no value and a null default the comparison fails even against an empty string, although
    // getProperty returns an empty string in the same situation.
    EXPECT_FALSE(checkSysPropEq("persist.test.unset", "", nullptr));
}

// Values are neither trimmed on writing nor on reading. The trailing space counts towards the
// length of 2 and makes the comparison with "1" fail.
TEST_F(MonitorProperties, SetValueIsReadBackExactly) {
    ASSERT_EQ(property_set("persist.test.flag", "1 "), 0);
    char value[PROP_VALUE_MAX];
    EXPECT_EQ(property_get("persist.test.flag", value, "0"), 2);
    EXPECT_STREQ(value, "1 ");
    EXPECT_FALSE(checkSysPropEq("persist.test.flag", "1", "0"));
    EXPECT_TRUE(checkSysPropEq("persist.test.flag", "1 ", "0"));
    // Setting the same name again replaces the earlier value.
    ASSERT_EQ(property_set("persist.test.flag", "1"), 0);
    EXPECT_TRUE(checkSysPropEq("persist.test.flag", "1", "0"));
    EXPECT_EQ(getProperty("persist.test.flag", "x"), "1");
}

// PROP_VALUE_MAX includes the terminating null, so a default of 200 characters is cut to
// PROP_VALUE_MAX - 1. The returned length is that of the cut text, not of the default passed in,
// and getProperty has the same limit.
TEST_F(MonitorProperties, LongDefaultIsCutToTheValueSize) {
    const std::string longDefault(200, 'a');
    char value[PROP_VALUE_MAX];
    EXPECT_EQ(property_get("persist.test.unset", value, longDefault.c_str()), PROP_VALUE_MAX - 1);
    EXPECT_EQ(std::strlen(value), static_cast<size_t>(PROP_VALUE_MAX - 1));
    EXPECT_EQ(getProperty("persist.test.unset", longDefault.c_str()).size(), static_cast<size_t>(PROP_VALUE_MAX - 1));
}

}  // namespace
