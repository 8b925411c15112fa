// The Android log, written to stderr on this machine, with a capture for tests.
#include <android/log.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "mdmi_platform/export.h"
#include "mdmi_platform/log_capture.h"

namespace {

std::atomic<bool> g_capturing{false};
std::mutex g_captureMutex;
std::vector<mdmi_platform::LogRecord> g_captured;

// Minimum priority written to stderr: MDMI_LOG_PRIORITY (a number 2..8), warning when unset.
int StderrMinimumPriority() {
    const char* text = std::getenv("MDMI_LOG_PRIORITY");
    if (text == nullptr || *text == '\0') return ANDROID_LOG_WARN;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text) return ANDROID_LOG_WARN;
    return static_cast<int>(value);
}

char PriorityLetter(int prio) {
    static const char letters[] = "??VDIWEFS";
    return (prio >= 0 && prio <= ANDROID_LOG_SILENT) ? letters[prio] : '?';
}

void Emit(int prio, const char* tag, const char* text) {
    if (tag == nullptr) tag = "";
    if (g_capturing.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(g_captureMutex);
        g_captured.push_back({prio, tag, text});
    }
    if (prio >= StderrMinimumPriority()) std::fprintf(stderr, "%c/%s: %s\n", PriorityLetter(prio), tag, text);
}

}  // namespace

extern "C" MDMI_EXPORT int __android_log_is_loggable(int prio, const char*, int) {
    return g_capturing.load(std::memory_order_acquire) || prio >= StderrMinimumPriority();
}

extern "C" MDMI_EXPORT int __android_log_write(int prio, const char* tag, const char* text) {
    if (!__android_log_is_loggable(prio, tag, ANDROID_LOG_DEFAULT)) return 0;
    Emit(prio, tag, text == nullptr ? "" : text);
    return 1;
}

extern "C" MDMI_EXPORT int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
    if (!__android_log_is_loggable(prio, tag, ANDROID_LOG_DEFAULT)) return 0;
    char small[1024];
    va_list args;
    va_start(args, fmt);
    int needed = std::vsnprintf(small, sizeof small, fmt, args);
    va_end(args);
    if (needed < 0) return needed;
    if (static_cast<size_t>(needed) < sizeof small) {
        Emit(prio, tag, small);
        return needed;
    }
    std::string large(static_cast<size_t>(needed) + 1, '\0');
    va_start(args, fmt);
    std::vsnprintf(&large[0], large.size(), fmt, args);
    va_end(args);
    large.resize(static_cast<size_t>(needed));
    Emit(prio, tag, large.c_str());
    return needed;
}

namespace mdmi_platform {

MDMI_EXPORT void StartLogCapture() {
    std::lock_guard<std::mutex> lock(g_captureMutex);
    g_captured.clear();
    g_capturing.store(true, std::memory_order_release);
}

MDMI_EXPORT void StopLogCapture() {
    std::lock_guard<std::mutex> lock(g_captureMutex);
    g_capturing.store(false, std::memory_order_release);
    g_captured.clear();
}

MDMI_EXPORT std::vector<LogRecord> TakeLogCapture() {
    std::lock_guard<std::mutex> lock(g_captureMutex);
    std::vector<LogRecord> out;
    out.swap(g_captured);
    return out;
}

MDMI_EXPORT std::vector<LogRecord> ScopedLogCapture::Peek() {
    std::lock_guard<std::mutex> lock(g_captureMutex);
    return g_captured;
}

MDMI_EXPORT bool ScopedLogCapture::Contains(int priority, const std::string& tag, const std::string& text) {
    std::lock_guard<std::mutex> lock(g_captureMutex);
    for (const LogRecord& r : g_captured)
        if (r.priority == priority && r.tag == tag && r.text == text) return true;
    return false;
}

}  // namespace mdmi_platform
