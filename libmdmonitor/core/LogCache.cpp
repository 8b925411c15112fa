#include "libmdmonitor/core/LogCache.h"

#include "libmdmonitor/core/MonitorLog.h"

namespace libmdmonitor {

LogCache::~LogCache() = default;

void LogCache::PrintLogCacheinfo(uint8_t type, unsigned long time, unsigned long len, unsigned int sim,
                                 unsigned long msgId, unsigned long otaGlobalId) {
    char text[kLineSize];
    bool haveLine = false;
    {
        MutexLock guard(m_lock);
        haveLine = TakeLineLocked(text);
        // One read serves as both the bound and the index, so the write stays inside the arrays.
        const uint64_t count = m_count;
        if (count < kCapacity) {
            const size_t i = static_cast<size_t>(count);
            m_type[i] = type;
            m_time[i] = time;
            m_len[i] = len;
            m_sim[i] = sim;
            m_msgId[i] = msgId;
            m_otaGlobalId[i] = otaGlobalId;
            m_count = count + 1;
        }
    }
    // Written outside the lock: a parser on another thread does not wait for the log.
    if (haveLine) MDM_LOGE(" %s", text);
}

bool LogCache::IsLogCacheFull() const {
    MutexLock guard(m_lock);
    return m_count == kCapacity;
}

uint64_t LogCache::Count() const {
    MutexLock guard(m_lock);
    return m_count;
}

namespace {

// Appends text and decimal numbers to a fixed buffer; the line is built on the frame reception path, so it
// avoids a formatted print per number.
class LineWriter {
public:
    LineWriter(char* buffer, size_t size) : m_buffer(buffer), m_size(size) { m_buffer[0] = '\0'; }
    LineWriter& Text(const char* text) {
        while (*text != '\0' && m_used + 1 < m_size) m_buffer[m_used++] = *text++;
        m_buffer[m_used] = '\0';
        return *this;
    }
    LineWriter& Number(uint64_t value) {
        char digits[20];
        size_t n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0 && m_used + 1 < m_size) m_buffer[m_used++] = digits[--n];
        m_buffer[m_used] = '\0';
        return *this;
    }

private:
    char* m_buffer;
    size_t m_size;
    size_t m_used = 0;
};

}  // namespace

void LogCache::PrintLogCache() {
    char text[kLineSize];
    bool haveLine = false;
    {
        MutexLock guard(m_lock);
        haveLine = TakeLineLocked(text);
    }
    if (haveLine) MDM_LOGE(" %s", text);
}

bool LogCache::TakeLineLocked(char (&text)[kLineSize]) {
    if (m_count != kCapacity) return false;
    // The text is built only when the error line will be written; a full cache is cleared either way.
    const bool write = MonitorLogEnabled(ANDROID_LOG_ERROR);
    if (write) {
        LineWriter line(text, sizeof text);
        line.Text("LogCache ");
        for (size_t i = 0; i < kCapacity; ++i) {
            line.Text("Type=[").Number(m_type[i]).Text("],Time=[").Number(m_time[i]).Text("],len=[").Number(m_len[i]);
            line.Text("],SIM=[").Number(m_sim[i]).Text("],MsgId=[").Number(m_msgId[i]).Text("],OTAGID=[");
            line.Number(m_otaGlobalId[i]).Text("]\t");
        }
    }
    ResetLocked();
    return write;
}

void LogCache::ResetLogCache() {
    MutexLock guard(m_lock);
    ResetLocked();
}

void LogCache::ResetLocked() {
    for (size_t i = 0; i < kCapacity; ++i) {
        m_time[i] = 0;
        m_msgId[i] = 0;
        m_otaGlobalId[i] = 0;
        m_sim[i] = 0;
        m_len[i] = 0;
        m_type[i] = 0;
    }
    m_count = 0;
}

}  // namespace libmdmonitor
