// A time series kept at the resolution of a screen, whatever its length: samples fall into a fixed number of
// buckets of equal width; when a sample falls past the last bucket, the width doubles and neighbouring buckets
// merge. Each bucket keeps its first, lowest, highest and last sample, which is all a line drawn one pixel
// column per bucket shows. Memory is fixed, and each sample costs the same (a merge is paid for by the
// samples that filled the buckets).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SeriesPoint {
    uint64_t timeMs = 0;
    double value = 0;
};

class DownsampledSeries {
public:
    static constexpr size_t kBuckets = 2048;

    // originMs: where the first bucket starts; a sample before it counts in the first bucket.
    explicit DownsampledSeries(uint64_t originMs);

    void Add(uint64_t timeMs, double value);

    uint64_t count() const { return m_count; }
    double lowest() const { return m_lowest; }
    double highest() const { return m_highest; }

    // The points of a line drawn over columns pixel columns from startMs to endMs: in each column the first,
    // lowest, highest and last sample that fall in it, in time order, each once. A series of a few samples
    // gives each of them.
    std::vector<SeriesPoint> Points(uint64_t startMs, uint64_t endMs, int columns) const;

private:
    struct Bucket {
        uint32_t count = 0;
        SeriesPoint first, low, high, last;
    };
    static void Merge(Bucket& into, const Bucket& later);
    void Widen();

    uint64_t m_origin;
    uint64_t m_widthMs = 1;
    std::vector<Bucket> m_buckets;
    uint64_t m_count = 0;
    double m_lowest = 0;
    double m_highest = 0;
};
