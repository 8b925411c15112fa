#include "tools/layout/LayoutLoad.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/decoder/FrameDecoder.h"
#include "mdmi_platform/log_capture.h"
#include "tools/common/FilePaths.h"

namespace {

// The priority from which the log writes to standard error, as the platform's log reads it.
// The lowest priority the log writes to standard error now.
int StderrPriority() {
    const int32_t minimum = __android_log_get_minimum_priority();
    return minimum == ANDROID_LOG_DEFAULT ? ANDROID_LOG_INFO : minimum;
}

std::string LogLine(const mdmi_platform::LogRecord& r) {
    static const char letters[] = "??VDIWEFS";
    const char letter = r.priority >= 0 && r.priority <= ANDROID_LOG_SILENT ? letters[r.priority] : '?';
    return std::string(1, letter) + "/" + r.tag + ": " + r.text;
}

// The text between the first '[' and the last ']' of a message.
std::string Bracketed(const std::string& text) {
    const size_t open = text.find('['), close = text.rfind(']');
    return open == std::string::npos || close == std::string::npos || close < open ? std::string()
                                                                                    : text.substr(open + 1, close - open - 1);
}

// The number of the first line of the file that reads as text once trimmed as the decoder trims (spaces,
// tabs and line feeds); 0 when none does.
int LineNumberOf(const std::string& path, const std::string& text) {
    std::ifstream file(path);
    std::string line;
    for (int n = 1; std::getline(file, line); ++n) {
        const size_t first = line.find_first_not_of(" \t");
        const size_t last = line.find_last_not_of(" \t");
        if (first != std::string::npos && line.substr(first, last - first + 1) == text) return n;
    }
    return 0;
}

// The position lines every layout must have, by the decoder's names for them.
struct Mandatory {
    const char* member;
    const char* line;
    const char* section;
} const kMandatory[] = {
    {"m_otaTraceID", "OTA_TRACE_ID_OFFSET", "#OTA_INFO"},
    {"m_otaSIMIdx", "OTA_SIM_IDX_OFFSET", "#OTA_INFO"},
    {"m_msgID", "MSG_ID_OFFSET", "#MSG_INFO"},
    {"m_msgSIMIdx", "SIM_IDX_OFFSET", "#MSG_INFO"},
};

// Why the load failed, from the first error the decoder logged.
std::string Reason(const std::string& path, const std::vector<mdmi_platform::LogRecord>& records) {
    for (const mdmi_platform::LogRecord& r : records) {
        if (r.priority < ANDROID_LOG_ERROR) continue;
        const std::string& t = r.text;
        if (t.rfind("Failed to collect information [", 0) == 0 || t.rfind("Failed to extract tokens [", 0) == 0) {
            const std::string line = Bracketed(t);
            const int n = LineNumberOf(path, line);
            return (n > 0 ? "line " + std::to_string(n) : std::string("a line")) + " is not one the monitor reads: " + line;
        }
        for (const Mandatory& m : kMandatory)
            if (t == std::string(m.member) + " wasn't loaded!")
                return std::string("it has no ") + m.line + " line in a " + m.section + " section";
        if (t.rfind("Failed to read [", 0) == 0) return "read error";
        if (t.rfind("Out of memory", 0) == 0) return "out of memory";
        if (t.rfind("Failed to open [", 0) == 0) return "it cannot be opened";
        if (t.rfind("Failed to find layout file", 0) == 0) return "no layout description file is there";
    }
    return "the monitor stopped reading it";
}

}  // namespace

bool LayoutReadable(const std::string& path, std::string& error) { return CheckReadableFile(path, "layout", error); }

bool LoadLayout(const char* path, const std::string& shownPath, int monitorLevel, LayoutLoad& load) {
    // The decoder's messages are held back while it loads: its errors explain a failure, in the tool's
    // words, and none reach standard error unless asked for. The log writes nothing itself meanwhile.
    const int level = monitorLevel < ANDROID_LOG_ERROR ? monitorLevel : ANDROID_LOG_ERROR;
    const int shown = StderrPriority();
    const int32_t minimum = __android_log_set_minimum_priority(ANDROID_LOG_SILENT);
    libmdmonitor::monitorDebugLevel = level;
    mdmi_platform::StartLogCapture();
    load.decoder = libmdmonitor::FrameDecoder::GetInstance(path);
    const std::vector<mdmi_platform::LogRecord> records = mdmi_platform::TakeLogCapture();
    mdmi_platform::StopLogCapture();
    __android_log_set_minimum_priority(minimum);
    libmdmonitor::monitorDebugLevel = monitorLevel;

    const bool loaded = load.decoder != nullptr && load.decoder->IsLoaded();
    load.monitorLines.clear();
    for (const mdmi_platform::LogRecord& r : records) {
        if (loaded && (r.priority < monitorLevel || r.priority < shown)) continue;
        load.monitorLines.push_back(LogLine(r));
    }
    if (loaded) {
        // What the log would have written at the run's level.
        for (const std::string& line : load.monitorLines) std::fprintf(stderr, "%s\n", line.c_str());
        load.monitorLines.clear();
        return true;
    }
    load.error = shownPath + ": the layout description does not load: " + Reason(shownPath, records);
    return false;
}
