// The test capture of the Android log, through liblog's own logger hook.
#include "mdmi_platform/log_capture.h"

#include <android/log.h>

#include <algorithm>
#include <mutex>

#include "mdmi_platform/export.h"

namespace {

// g_lock guards the records and is never held while liblog is called: liblog may hold its own lock while
// it calls the logger. g_switchLock orders starts and stops; the logger never takes it.
std::mutex g_switchLock;
std::mutex g_lock;
bool g_capturing = false;
std::vector<mdmi_platform::LogRecord> g_records;
// Which priorities the log wrote before the capture lowered its minimum.
bool g_wroteBefore[ANDROID_LOG_SILENT + 1] = {};
int g_minimumBefore = ANDROID_LOG_DEFAULT;

void Record(const __android_logger_data* data, const char* message) {
    const int priority = data->priority;
    bool write = false;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_capturing)
            g_records.push_back({priority, data->tag != nullptr ? data->tag : "", message != nullptr ? message : ""});
        write = priority >= 0 && priority <= ANDROID_LOG_SILENT && g_wroteBefore[priority];
    }
    if (write) __android_log_stderr_logger(data, message);
}

}  // namespace

namespace mdmi_platform {

MDMI_EXPORT void StartLogCapture() {
    std::lock_guard<std::mutex> switching(g_switchLock);
    bool capturing = false;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_records.clear();
        capturing = g_capturing;
    }
    if (capturing) return;
    bool wrote[ANDROID_LOG_SILENT + 1];
    for (int p = 0; p <= ANDROID_LOG_SILENT; ++p) wrote[p] = __android_log_is_loggable(p, "", ANDROID_LOG_DEFAULT);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        std::copy(wrote, wrote + ANDROID_LOG_SILENT + 1, g_wroteBefore);
        g_capturing = true;
    }
    g_minimumBefore = __android_log_set_minimum_priority(ANDROID_LOG_VERBOSE);
    __android_log_set_logger(Record);
}

MDMI_EXPORT void StopLogCapture() {
    std::lock_guard<std::mutex> switching(g_switchLock);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_records.clear();
        if (!g_capturing) return;
        g_capturing = false;
    }
    // liblog's default on this machine.
    __android_log_set_logger(__android_log_stderr_logger);
    __android_log_set_minimum_priority(g_minimumBefore);
}

MDMI_EXPORT std::vector<LogRecord> TakeLogCapture() {
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<LogRecord> out;
    out.swap(g_records);
    return out;
}

MDMI_EXPORT std::vector<LogRecord> ScopedLogCapture::Peek() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_records;
}

MDMI_EXPORT bool ScopedLogCapture::Contains(int priority, const std::string& tag, const std::string& text) {
    std::lock_guard<std::mutex> lock(g_lock);
    for (const LogRecord& r : g_records)
        if (r.priority == priority && r.tag == tag && r.text == text) return true;
    return false;
}

}  // namespace mdmi_platform
