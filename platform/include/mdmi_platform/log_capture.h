// Test hooks of the log layer: record every message instead of (or as well as) printing it.
#pragma once

#include <string>
#include <vector>

namespace mdmi_platform {

struct LogRecord {
    int priority;
    std::string tag;
    std::string text;
};

// While capture is on, every message of any priority is recorded, whatever MDMI_LOG_PRIORITY says.
void StartLogCapture();
void StopLogCapture();
// The messages recorded since the last call (or since capture started); clears the record.
std::vector<LogRecord> TakeLogCapture();

// RAII capture for one test scope.
class ScopedLogCapture {
public:
    ScopedLogCapture() { StartLogCapture(); }
    ~ScopedLogCapture() { StopLogCapture(); }
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
    std::vector<LogRecord> Take() { return TakeLogCapture(); }
    // True when a message with this priority, tag and exact text was recorded (consumes nothing).
    bool Contains(int priority, const std::string& tag, const std::string& text);
    std::vector<LogRecord> Peek();
};

}  // namespace mdmi_platform
