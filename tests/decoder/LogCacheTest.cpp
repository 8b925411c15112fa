// The cache of the last six parsed frames and its one log line.
#include <android/log.h>
#include <gtest/gtest.h>

#include <string>

#include "decoder/DecoderTestSupport.h"
#include "libmdmonitor/core/LogCache.h"

using libmdmonitor::LogCache;

namespace {

// Builds the expected text of one record. The trailing tab belongs to the record, so six of these
// joined after " LogCache " give the whole log line.
std::string Record(int type, unsigned long time, unsigned long len, unsigned sim, unsigned long id,
                   unsigned long gid) {
    return "Type=[" + std::to_string(type) + "],Time=[" + std::to_string(time) + "],len=[" + std::to_string(len) +
           "],SIM=[" + std::to_string(sim) + "],MsgId=[" + std::to_string(id) + "],OTAGID=[" +
           std::to_string(gid) + "]\t";
}

// Every value comes from the index, so a lost or swapped record changes the text. Index 3 gives
// type 1, time 503, length 67, SIM 4, id 80 and OTAGID 4096.
void AddFrames(LogCache& cache, int first, int count) {
    for (int i = first; i < first + count; ++i)
        cache.PrintLogCacheinfo(static_cast<uint8_t>(i % 2), 500 + i, 64 + i, 1 + i % 4, 77 + i, i % 2 ? 4096 : 0);
}

TEST(LogCache, SeventhRecordWritesTheFirstSix) {
    decoder_test::VerboseMonitorLog log;
    LogCache cache;
    AddFrames(cache, 0, 6);
    // The sixth record only fills the cache; nothing is written until another one arrives.
    EXPECT_TRUE(cache.IsLogCacheFull());
    EXPECT_TRUE(log.Take().empty());

    cache.PrintLogCacheinfo(0, 999, 12, 2, 5, 0);
    std::string expected = " LogCache ";
    for (int i = 0; i < 6; ++i) expected += Record(i % 2, 500 + i, 64 + i, 1 + i % 4, 77 + i, i % 2 ? 4096 : 0);
    auto records = log.Take();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].priority, ANDROID_LOG_ERROR);
    EXPECT_EQ(records[0].tag, "libmdmonitor");
    EXPECT_EQ(records[0].text, expected);
    EXPECT_EQ(cache.Count(), 1u);

    // The seventh record is the first of the next line.
    AddFrames(cache, 10, 5);
    // Five records joined the one already held, so this call finds six and writes them.
    cache.PrintLogCacheinfo(0, 1, 1, 1, 1, 1);
    records = log.Take();
    ASSERT_EQ(records.size(), 1u);
    // rfind with position 0 matches only at the start of the text, which makes this a prefix
    // check.
    EXPECT_EQ(records[0].text.rfind(" LogCache " + Record(0, 999, 12, 2, 5, 0), 0), 0u);
}

TEST(LogCache, PrimitiveRecordText) {
    decoder_test::VerboseMonitorLog log;
    LogCache cache;
    for (int i = 0; i < 6; ++i) cache.PrintLogCacheinfo(0, 500, 64, 1, 77, 0);
    cache.PrintLogCache();
    auto texts = log.Texts(ANDROID_LOG_ERROR);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("Type=[0],Time=[500],len=[64],SIM=[1],MsgId=[77],OTAGID=[0]\t"), std::string::npos);
    // An explicit print leaves the cache empty, while a write caused by a seventh record leaves
    // that record in it.
    EXPECT_EQ(cache.Count(), 0u);
}

TEST(LogCache, PartialCacheIsKept) {
    decoder_test::VerboseMonitorLog log;
    LogCache cache;
    AddFrames(cache, 0, 5);
    cache.PrintLogCache();
    EXPECT_TRUE(log.Take().empty());
    EXPECT_EQ(cache.Count(), 5u);
    EXPECT_FALSE(cache.IsLogCacheFull());
}

// Without the reset, the four old records plus two new ones would fill the cache, and the third
// new one would cause a write.
TEST(LogCache, ResetMakesTheNextSixSilent) {
    decoder_test::VerboseMonitorLog log;
    LogCache cache;
    AddFrames(cache, 0, 4);
    cache.ResetLogCache();
    EXPECT_EQ(cache.Count(), 0u);
    AddFrames(cache, 0, 6);
    EXPECT_TRUE(log.Take().empty());
    cache.PrintLogCacheinfo(0, 1, 1, 1, 1, 1);
    EXPECT_EQ(log.Take().size(), 1u);
}

TEST(LogCache, SilencedLevelStillClearsAFullCache) {
    decoder_test::VerboseMonitorLog log;
    // Level 7 is above the error priority of 6, so the line is suppressed, yet the full cache must
    // still be emptied.
    libmdmonitor::monitorDebugLevel = 7;
    LogCache cache;
    AddFrames(cache, 0, 6);
    cache.PrintLogCache();
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_TRUE(log.Take().empty());
}

TEST(LogCache, LargestValuesFitTheLine) {
    decoder_test::VerboseMonitorLog log;
    LogCache cache;
    // With a 64-bit unsigned long each record takes 142 characters, so the line is 10 + 6 * 142 =
    // 862 long. Comparing the full text shows any cut at the end.
    for (int i = 0; i < 6; ++i) cache.PrintLogCacheinfo(255, ~0UL, ~0UL, ~0U, ~0UL, ~0UL);
    cache.PrintLogCache();
    auto texts = log.Texts(ANDROID_LOG_ERROR);
    ASSERT_EQ(texts.size(), 1u);
    const std::string one = Record(255, ~0UL, ~0UL, ~0U, ~0UL, ~0UL);
    std::string expected = " LogCache ";
    for (int i = 0; i < 6; ++i) expected += one;
    EXPECT_EQ(texts[0], expected);
}

}  // namespace
