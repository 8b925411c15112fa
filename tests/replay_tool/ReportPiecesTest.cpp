// The report's pieces on their own: the series kept at screen resolution, and text put into the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tools/report/DownsampledSeries.h"
#include "tools/report/HtmlText.h"

namespace {

// The 6000 ms range over 960 columns gives 6.25 ms a column, so the two samples at 1100 share one;
// both must come back, in the order they were added, neither merged nor swapped.
TEST(DownsampledSeries, AFewSamplesAreDrawnAsTheyAre) {
    DownsampledSeries s(1000);
    const SeriesPoint samples[] = {{1000, -95}, {1100, -98}, {1100, -97}, {2650, -98}, {7000, -90}};
    for (const SeriesPoint& p : samples) s.Add(p.timeMs, p.value);
    const std::vector<SeriesPoint> points = s.Points(1000, 7000, 960);
    ASSERT_EQ(points.size(), 5u);
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].timeMs, samples[i].timeMs) << i;
        EXPECT_EQ(points[i].value, samples[i].value) << i;
    }
    EXPECT_EQ(s.count(), 5u);
    EXPECT_EQ(s.lowest(), -98);
    EXPECT_EQ(s.highest(), -90);
}

TEST(DownsampledSeries, AMillionSamplesKeepTheirExtremesAtScreenResolution) {
    // An hour of RSRP every 3.6 ms, a slow wave with one deep fade and one spike.
    DownsampledSeries s(0);
    const uint64_t n = 1000000;
    for (uint64_t i = 0; i < n; ++i) {
        double v = -100 + 10 * std::sin(static_cast<double>(i) / 50000.0);
        if (i == 123457) v = -140;
        if (i == 876543) v = -44;
        // Multiplying before dividing keeps the 3.6 ms step in integers: i = 1 gives 3 and i = 2
        // gives 7, so no two samples share a time.
        s.Add(i * 36 / 10, v);
    }
    const uint64_t end = (n - 1) * 36 / 10;
    const std::vector<SeriesPoint> points = s.Points(0, end, 960);
    // About 1,042 samples fall to a column, while four points a column cap the result at 3,840.
    EXPECT_LE(points.size(), 4u * 960u);
    EXPECT_GE(points.size(), 960u);
    EXPECT_TRUE(std::is_sorted(points.begin(), points.end(), [](const SeriesPoint& a, const SeriesPoint& b) { return a.timeMs < b.timeMs; }));
    // Exact comparison of doubles works because points are samples handed back unchanged; an
    // average would miss. The wave stays within -110 to -90, so -140 and -44 can come only from
    // the two planted samples.
    auto has = [&](uint64_t t, double v) {
        return std::any_of(points.begin(), points.end(), [&](const SeriesPoint& p) { return p.timeMs == t && p.value == v; });
    };
    EXPECT_TRUE(has(123457 * 36 / 10, -140)) << "the fade";
    EXPECT_TRUE(has(876543 * 36 / 10, -44)) << "the spike";
    EXPECT_EQ(points.front().timeMs, 0u);
    EXPECT_EQ(points.back().timeMs, end);
    EXPECT_EQ(s.lowest(), -140);
    EXPECT_EQ(s.highest(), -44);
}

// In unsigned arithmetic 4000 - 5000 wraps to a huge offset, so a sample older than the origin
// needs its own handling to stay first.
TEST(DownsampledSeries, ASampleBeforeItsOriginCountsInTheFirstBucket) {
    DownsampledSeries s(5000);
    s.Add(4000, 1);
    s.Add(6000, 2);
    const std::vector<SeriesPoint> points = s.Points(4000, 6000, 960);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].value, 1);
    EXPECT_EQ(points[1].value, 2);
}

TEST(HtmlText, MarkupAndBytesThatAreNotUtf8AreShownAsText) {
    // Two inputs are built with care: "b" is joined on separately because \xFFb would read as one
    // hex escape, and the length 8 carries the string past its embedded NUL.
    const struct {
        const char* what;
        std::string in, out;
    } cases[] = {
        {"markup", "<script>alert('x')</script>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
        {"attribute quotes and ampersands", "a\"b&c", "a&quot;b&amp;c"},
        {"UTF-8 kept", "caf\xC3\xA9 \xE2\x80\x93", "caf\xC3\xA9 \xE2\x80\x93"},
        {"a byte that is not UTF-8", std::string("a\xFF") + "b", "a\\xffb"},
        {"a sequence cut short", "\xE2\x80", "\\xe2\\x80"},
        {"control characters", std::string("a\x1b[31m\0b", 8), "a\\x1b[31m\\x00b"},
    };
    for (const auto& c : cases) EXPECT_EQ(Html(c.in), c.out) << c.what;
}

}  // namespace
