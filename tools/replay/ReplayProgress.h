// The progress line of a replay on a terminal: frames read, how far through the captures (when their size
// is known), KPIs made, frames a second and the time left; redrawn in place and cleared at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

class ReplayProgress {
public:
    // totalBytes: the bytes of every capture to read (compressed ones for compressed captures); 0 when one
    // of them is a stream of no known size.
    ReplayProgress(std::FILE* err, bool shown, uint64_t totalBytes);

    // position: bytes of the captures taken so far, in the same measure as totalBytes.
    void Draw(uint64_t frames, uint64_t position, uint64_t kpis);
    void Clear();

private:
    std::FILE* m_err;
    bool m_shown;
    uint64_t m_total;
    std::chrono::steady_clock::time_point m_start;
    bool m_drawn = false;
};
