#include <android/log.h>
#include <gtest/gtest.h>

#include <vector>

#include "mdmi_platform/log_capture.h"
#include "plugin/EntryPoints.h"
#include "plugin/TranslatorManager.h"
#include "support/PluginHarness.h"

namespace {

std::vector<uint8_t> Message(unsigned long time, const std::vector<uint8_t>& value, int kpiType = 56) {
    TranslatorManager* manager = static_cast<TranslatorManager*>(mdmi_test::PluginHarness::Get().manager());
    KpiObj obj;
    obj.SetByteArray(value.data(), value.size());
    EXPECT_EQ(manager->makeMdmiTrapMessage(kpiType, 0, time, manager->getObjId(kpiType), obj), 1);
    size_t n = 0;
    const uint8_t* bytes = obj.GetByteArray(n);
    return std::vector<uint8_t>(bytes, bytes + n);
}

}  // namespace

TEST(TrapMessage, WorkedExample) {
    mdmi_platform::ScopedLogCapture capture;
    EXPECT_EQ(Message(1420070400123456UL, {0x02, 0x01, 0x03}),
              (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x17, 0x00, 0x00, 0x01, 0x4A, 0xA2, 0xCA, 0xB0, 0x7B, 0xA4, 0x09,
                                    0x06, 0x04, 0x2A, 0x02, 0x02, 0x02, 0x02, 0x01, 0x03}));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_DEBUG, "MDMI-TranslatorManager", "[0]makeMdmiTrapMessage() kpiType=56"));
}

TEST(TrapMessage, LongValueUsesTheLongLengthForm) {
    auto m = Message(0, std::vector<uint8_t>(200, 0xAB));
    ASSERT_EQ(m.size(), 221u);
    EXPECT_EQ((std::vector<uint8_t>(m.begin(), m.begin() + 4)), (std::vector<uint8_t>{0, 0, 0, 0xDD}));
    EXPECT_EQ((std::vector<uint8_t>(m.begin() + 12, m.begin() + 15)), (std::vector<uint8_t>{0xA4, 0x81, 0xCE}));
}

TEST(TrapMessage, TimeQuotientIsBigEndian) {
    // The largest time: its quotient 0x004189374BC6A7EF, big-endian behind the zero byte 4.
    auto m = Message(~0UL, {0x05, 0x00});
    EXPECT_EQ((std::vector<uint8_t>(m.begin() + 4, m.begin() + 12)),
              (std::vector<uint8_t>{0x00, 0x41, 0x89, 0x37, 0x4B, 0xC6, 0xA7, 0xEF}));
}

TEST(TrapMessage, EmptyValueStillGivesTheOid) {
    auto m = Message(0, {});
    EXPECT_EQ((std::vector<uint8_t>(m.begin() + 12, m.end())),
              (std::vector<uint8_t>{0xA4, 0x06, 0x06, 0x04, 0x2A, 0x02, 0x02, 0x02}));
}

TEST(TrapMessage, QueryMessageIsANoOp) {
    TranslatorManager* manager = static_cast<TranslatorManager*>(mdmi_test::PluginHarness::Get().manager());
    KpiObj obj;
    EXPECT_EQ(manager->makeMdmiQueryMessage(1, 2, 3, nullptr, obj), 1);
}
