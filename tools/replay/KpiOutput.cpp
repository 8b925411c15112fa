/*
 * Gathers text in one 65536-byte buffer that goes out when the next text would not fit or on
 * Flush. Destruction writes nothing, so Flush has to follow the last Write.
 */
#include "tools/replay/KpiOutput.h"

#include <cerrno>
#include <cstring>

#include "tools/common/OutputFile.h"

namespace {
constexpr size_t kBufferSize = 1 << 16;
}

KpiOutput::KpiOutput(int fd, bool lineBuffered) : m_fd(fd), m_lineBuffered(lineBuffered), m_buffer(new char[kBufferSize]) {}

void KpiOutput::WriteOut(const char* text, size_t n) {
    if (failed() || n == 0) return;
    if (!WriteAll(m_fd, text, n)) {
        m_error = std::strerror(errno);
        m_failed.store(true, std::memory_order_release);
    }
}

void KpiOutput::Write(const char* text, size_t n) {
    if (failed()) return;
    // With 65000 bytes gathered, 600 more would overrun the buffer; the older bytes go out first,
    // which keeps the order.
    if (m_used + n > kBufferSize) {
        WriteOut(m_buffer.get(), m_used);
        m_used = 0;
    }
    if (n >= kBufferSize) {
        WriteOut(text, n);
    } else {
        std::memcpy(m_buffer.get() + m_used, text, n);
        m_used += n;
    }
    if (m_lineBuffered) Flush();
}

bool KpiOutput::Flush() {
    WriteOut(m_buffer.get(), m_used);
    m_used = 0;
    return !failed();
}
