// The KPI lines of a replay on their way to standard output: gathered in a large buffer (a line at a time on
// a terminal) and written whole. The first write that fails stops the output: nothing after it is tried, and
// failed() tells the replay to stop. Lines are written from the monitor's sender thread; failed() may be
// asked from any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

class KpiOutput {
public:
    KpiOutput(int fd, bool lineBuffered);
    KpiOutput(const KpiOutput&) = delete;
    KpiOutput& operator=(const KpiOutput&) = delete;

    // One or more whole lines.
    void Write(const char* text, size_t n);
    // Writes what is gathered; false once a write has failed.
    bool Flush();

    bool failed() const { return m_failed.load(std::memory_order_acquire); }
    // Why the write failed (set before failed() turns true).
    const std::string& error() const { return m_error; }

private:
    void WriteOut(const char* text, size_t n);

    const int m_fd;
    const bool m_lineBuffered;
    std::unique_ptr<char[]> m_buffer;
    size_t m_used = 0;
    std::string m_error;
    std::atomic<bool> m_failed{false};
};
