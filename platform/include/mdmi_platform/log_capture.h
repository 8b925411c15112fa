// Test hooks of the log: record every message through liblog's logger hook.
#pragma once

#include <string>
#include <vector>

namespace mdmi_platform {

struct LogRecord {
    int priority;
    std::string tag;
    std::string text;
};

// While capture is on, liblog hands every message to the capture: the process's minimum priority is
// lowered to verbose, and what the log would have written without the capture still reaches standard
// error. Stopping gives back the minimum priority and liblog's standard error logger.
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
