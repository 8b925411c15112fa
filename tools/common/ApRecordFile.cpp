/*
 * Reads timed AP and plug-in inputs from a text file, one record per call of Next after a
 * successful Open. Next skips blank and '#' lines, then takes a time, an optional sim= and the
 * input itself. m_line and m_lastTime persist between calls, for messages and for the check that
 * times do not go back.
 */
#include "tools/common/ApRecordFile.h"

#include <cerrno>
#include <cstring>

#include "tools/common/TimeText.h"

ApRecordFile::~ApRecordFile() {
    if (m_file != nullptr) std::fclose(m_file);
}

bool ApRecordFile::Open(const std::string& path) {
    m_path = path;
    m_file = std::fopen(path.c_str(), "r");
    if (m_file == nullptr) {
        m_error = path + ": cannot open the AP records file: " + std::strerror(errno);
        return false;
    }
    return true;
}

bool ApRecordFile::Fail(const std::string& why) {
    m_error = m_path + ":" + std::to_string(m_line) + ": " + why;
    return false;
}

// Returns false both at the end of the file and on an error, but only an error goes through Fail,
// so callers must tell the two apart.
bool ApRecordFile::Next(TimedApRecord& record) {
    if (m_file == nullptr || failed()) return false;
    std::string line;
    for (;;) {
        line.clear();
        // An int, so that EOF stays distinct from every byte value.
        int c;
        bool any = false;
        while ((c = std::fgetc(m_file)) != EOF && c != '\n') {
            line.push_back(static_cast<char>(c));
            any = true;
        }
        // A last line without a newline has any set and is still parsed.
        if (c == EOF && !any) {
            if (std::ferror(m_file)) {
                ++m_line;
                return Fail(std::string("read error: ") + std::strerror(errno));
            }
            return false;
        }
        ++m_line;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        break;
    }

    size_t at = line.find_first_not_of(" \t");
    size_t end = line.find_first_of(" \t", at);
    const std::string timeText = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // Clears what an earlier record left, such as its sim when this line has none.
    record = TimedApRecord{};
    if (!ParseTimeText(timeText, record.timeMicros))
        return Fail("expected a time (e.g. 1500, 1500ms, 1.5s, 250us) first, got '" + timeText + "'");
    // Equal times are allowed; only a step back is refused.
    if (record.timeMicros < m_lastTime) return Fail("time " + timeText + " goes back; AP records must be in time order");
    m_lastTime = record.timeMicros;
    std::string rest = end == std::string::npos ? std::string() : line.substr(end);
    at = rest.find_first_not_of(" \t");
    if (at != std::string::npos && rest.compare(at, 4, "sim=") == 0) {
        end = rest.find_first_of(" \t", at);
        long long sim = -1;
        // For "1500 sim=1 ap 21", rest is " sim=1 ap 21" with at = 1 and end = 6, so simText is
        // the 6 - 1 - 4 = 1 character "1", and " ap 21" remains for the input parser.
        const std::string simText = rest.substr(at + 4, end == std::string::npos ? std::string::npos : end - at - 4);
        if (!ParseInputNumber(simText, sim) || sim < 0 || sim > 3) return Fail("sim= takes 0 to 3");
        record.sim = static_cast<uint8_t>(sim);
        rest = end == std::string::npos ? std::string() : rest.substr(end);
    }
    std::string why;
    if (!ParseHostInputLine(rest, record.input, why)) return Fail(why);
    if (record.input.source != KPI_SOURCE_AP && record.input.source != KPI_SOURCE_PLUGIN)
        return Fail("only ap and plugin inputs belong here; modem inputs come from the capture");
    record.input.line = m_line;
    return true;
}
