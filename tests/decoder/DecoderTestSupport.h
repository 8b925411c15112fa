// Helpers of the decoder tests: layout files in a temporary folder, frames built byte by byte, and the
// monitor log level raised for a test's scope.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "libmdmonitor/core/MonitorLog.h"
#include "mdmi_platform/log_capture.h"

namespace decoder_test {

constexpr const char* kTag = "libmdmonitor";

// A folder under /tmp removed with its files at the end of the scope.
class TempDir {
public:
    TempDir() {
        char templ[] = "/tmp/mdmi_decoder_XXXXXX";
        const char* made = mkdtemp(templ);
        m_path = made != nullptr ? made : "/tmp";
    }
    ~TempDir() {
        for (const std::string& f : m_files) std::remove(f.c_str());
        for (auto it = m_dirs.rbegin(); it != m_dirs.rend(); ++it) rmdir(it->c_str());
        rmdir(m_path.c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    // Writes the text (bytes as given) to a file of the folder and returns its full path.
    std::string Write(const std::string& relative, const std::string& text) {
        std::string full = m_path + "/" + relative;
        std::ofstream out(full, std::ios::binary);
        out << text;
        m_files.push_back(full);
        return full;
    }
    // Creates the folder (and its parents) inside this one; removed at the end of the scope.
    std::string MakeDir(const std::string& relative) {
        size_t pos = 0;
        do {
            pos = relative.find('/', pos + 1);
            std::string dir = m_path + "/" + relative.substr(0, pos);
            if (mkdir(dir.c_str(), 0700) == 0) m_dirs.push_back(dir);
        } while (pos != std::string::npos);
        return m_path + "/" + relative;
    }

private:
    std::string m_path;
    std::vector<std::string> m_files;
    std::vector<std::string> m_dirs;
};

// A frame of fixed size, zero-filled, with little-endian values put at offsets.
class Frame {
public:
    explicit Frame(size_t size) : m_bytes(size, 0) {}
    Frame& Put(size_t offset, size_t size, uint64_t value) {
        for (size_t i = 0; i < size && offset + i < m_bytes.size(); ++i)
            m_bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
        return *this;
    }
    Frame& Bytes(size_t offset, const std::vector<uint8_t>& bytes) {
        for (size_t i = 0; i < bytes.size() && offset + i < m_bytes.size(); ++i) m_bytes[offset + i] = bytes[i];
        return *this;
    }
    const uint8_t* data() const { return m_bytes.data(); }
    size_t size() const { return m_bytes.size(); }
    std::vector<uint8_t>& bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// Lets every monitor message through for the test's scope and captures them.
class VerboseMonitorLog {
public:
    VerboseMonitorLog() : m_saved(libmdmonitor::monitorDebugLevel) { libmdmonitor::monitorDebugLevel = 2; }
    ~VerboseMonitorLog() { libmdmonitor::monitorDebugLevel = m_saved; }
    VerboseMonitorLog(const VerboseMonitorLog&) = delete;
    VerboseMonitorLog& operator=(const VerboseMonitorLog&) = delete;

    bool Has(int priority, const std::string& text) { return m_capture.Contains(priority, kTag, text); }
    std::vector<mdmi_platform::LogRecord> Take() { return m_capture.Take(); }
    // The texts of the monitor messages of one priority, in order.
    std::vector<std::string> Texts(int priority) {
        std::vector<std::string> texts;
        for (const auto& r : m_capture.Peek())
            if (r.priority == priority && r.tag == kTag) texts.push_back(r.text);
        return texts;
    }

private:
    libmdmonitor::MONITOR_DEBUG_LEVEL m_saved;
    mdmi_platform::ScopedLogCapture m_capture;
};

inline std::string FixturePath() {
    return std::string(MDMI_SOURCE_DIR) + "/tests/fixtures/layout/mdm_layout_desc_kvn_nr16.dat";
}

}  // namespace decoder_test
