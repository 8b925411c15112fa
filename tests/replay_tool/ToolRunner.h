// Runs the mdmi tool as a user does, in a child process, and collects its exit status and output; a
// temporary folder holds what a test writes.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace replay_test {

inline std::string ToolPath() { return std::string(MDMI_BINARY_DIR) + "/tools/mdmi"; }
inline std::string SampleDir() { return std::string(MDMI_SOURCE_DIR) + "/tools/samples"; }

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/mdmi-replay-test-XXXXXX";
        m_path = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    }
    ~TempDir() {
        if (m_path != "/tmp") std::system(("rm -rf '" + m_path + "'").c_str());
    }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

struct ToolResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the tool with the arguments; env entries ("NAME=value") are added to the environment, which always
// holds TZ=UTC (values show local calendar times) and the sample's device properties.
inline ToolResult RunTool(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    TempDir dir;
    const std::string outPath = dir / "out", errPath = dir / "err";
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        setenv("TZ", "UTC", 1);
        setenv("MDMI_PROPERTIES", (SampleDir() + "/device.properties").c_str(), 1);
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        const std::string tool = ToolPath();
        argv.push_back(const_cast<char*>(tool.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(tool.c_str(), argv.data());
        _exit(127);
    }
    ToolResult r;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    r.out = ReadFile(outPath);
    r.err = ReadFile(errPath);
    return r;
}

// Makes the bundled sample's capture in dir; its path.
inline std::string MakeSampleCapture(const TempDir& dir) {
    const std::string capture = dir / "sample.dhl";
    const ToolResult r = RunTool({"capture", SampleDir() + "/replay/capture.txt", capture});
    return r.status == 0 ? capture : std::string();
}

inline std::vector<std::string> SampleReplayArgs(const std::string& capture, const std::string& format) {
    return {"replay", capture, "--layout", SampleDir() + "/mdm_layout_desc_sample.dat", "--ap",
            SampleDir() + "/replay/ap_records.txt", "--format", format};
}

}  // namespace replay_test
