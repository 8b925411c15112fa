/*
 * Files samples into time buckets and reads them back as the points of a line. Add widens the
 * buckets until the sample's offset fits, then updates one bucket and the totals of the whole
 * series; Points folds neighbouring buckets into pixel columns. Widen and Points both rely on
 * Merge, which expects its second bucket to follow the first in time.
 */
#include "tools/report/DownsampledSeries.h"

#include <algorithm>

DownsampledSeries::DownsampledSeries(uint64_t originMs) : m_origin(originMs), m_buckets(kBuckets) {}

// On equal values the earlier low or high stays, and an empty bucket on either side leaves the
// other's samples unchanged.
void DownsampledSeries::Merge(Bucket& into, const Bucket& later) {
    if (later.count == 0) return;
    if (into.count == 0) {
        into = later;
        return;
    }
    if (later.low.value < into.low.value) into.low = later.low;
    if (later.high.value > into.high.value) into.high = later.high;
    into.last = later.last;
    into.count += later.count;
}

void DownsampledSeries::Widen() {
    // Halving in place works because bucket i is written only after 2i and 2i + 1 are read, and no
    // later step reads it again.
    for (size_t i = 0; i < kBuckets / 2; ++i) {
        Bucket merged = m_buckets[2 * i];
        Merge(merged, m_buckets[2 * i + 1]);
        m_buckets[i] = merged;
    }
    std::fill(m_buckets.begin() + kBuckets / 2, m_buckets.end(), Bucket{});
    m_widthMs *= 2;
}

// With 1 ms buckets, an offset of 5000 doubles the width twice, to 4 ms, and lands in bucket 1250.
void DownsampledSeries::Add(uint64_t timeMs, double value) {
    const uint64_t offset = timeMs > m_origin ? timeMs - m_origin : 0;
    while (offset / m_widthMs >= kBuckets) Widen();
    Bucket& b = m_buckets[offset / m_widthMs];
    const SeriesPoint p{timeMs, value};
    if (b.count == 0) {
        b.first = b.low = b.high = p;
    } else {
        if (value < b.low.value) b.low = p;
        if (value > b.high.value) b.high = p;
    }
    b.last = p;
    ++b.count;
    if (m_count == 0 || value < m_lowest) m_lowest = value;
    if (m_count == 0 || value > m_highest) m_highest = value;
    ++m_count;
}

std::vector<SeriesPoint> DownsampledSeries::Points(uint64_t startMs, uint64_t endMs, int columns) const {
    std::vector<SeriesPoint> points;
    if (columns < 1 || endMs < startMs) return points;
    const uint64_t span = endMs - startMs + 1;
    auto columnOf = [&](uint64_t t) {
        const uint64_t at = t > startMs ? t - startMs : 0;
        // With 100 columns over a span of 1000 ms, offset 250 gives column 25; a time past the end
        // is held to the last column.
        return static_cast<int>(std::min<uint64_t>(at * static_cast<uint64_t>(columns) / span, columns - 1));
    };
    Bucket column;
    int current = -1;
    auto emit = [&] {
        if (column.count == 0) return;
        SeriesPoint four[4] = {column.first, column.low, column.high, column.last};
        std::stable_sort(four, four + 4, [](const SeriesPoint& a, const SeriesPoint& b) { return a.timeMs < b.timeMs; });
        // A sample that is both first and lowest (or a column of one sample) is drawn once.
        for (int i = 0; i < 4; ++i) {
            bool repeated = false;
            for (int j = 0; j < i; ++j)
                repeated = repeated || (four[j].timeMs == four[i].timeMs && four[j].value == four[i].value);
            if (!repeated) points.push_back(four[i]);
        }
        column = Bucket{};
    };
    for (const Bucket& b : m_buckets) {
        if (b.count == 0) continue;
        // A bucket is never split: it goes whole to the column of its first sample.
        const int c = columnOf(b.first.timeMs);
        if (c != current) {
            emit();
            current = c;
        }
        Merge(column, b);
    }
    emit();
    return points;
}
