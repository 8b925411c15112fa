// Runs the mdmi tool as a user does, in a child process, and collects its exit status and output; a
// temporary folder holds what a test writes.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/BuildPrograms.h"

namespace replay_test {

// A program of tools/ in the build: mdmi, mdmi-host.
inline std::string ToolPath(const std::string& program = "mdmi") { return std::string(MDMI_BINARY_DIR) + "/tools/" + program; }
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

inline bool FileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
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
    int status = -1;  // the exit status; -1 when a signal ended the tool
    int signal = 0;   // the signal that ended it, 0 when it exited
    std::string out;
    std::string err;
};

// In the child: the environment of a run (TZ=UTC, as values show local calendar times, and the sample's
// device properties), then env entries: "NAME=value" sets, a bare "NAME" removes. Then the tool, with the
// default action for SIGPIPE whatever the test process does with it, started as this build starts its
// programs (through the emulator in a cross build).
[[noreturn]] inline void ExecTool(const std::vector<std::string>& args, const std::vector<std::string>& env,
                                  const std::string& program = "mdmi") {
    setenv("TZ", "UTC", 1);
    setenv("MDMI_PROPERTIES", (SampleDir() + "/device.properties").c_str(), 1);
    for (const std::string& e : env) {
        const size_t eq = e.find('=');
        if (eq == std::string::npos)
            unsetenv(e.c_str());
        else
            setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    signal(SIGPIPE, SIG_DFL);
    std::vector<std::string> command = mdmi_test::ProgramCommand(ToolPath(program));
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(&word[0]);
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// Where a run's standard streams go, and what the child does before the tool starts (limits, signal
// dispositions that the tool inherits).
struct ToolIo {
    std::string in;                       // standard input from this file; "" keeps the test's
    std::string out;                      // standard output to this file; "" a file of the run's own
    int outFlags = O_WRONLY | O_CREAT | O_TRUNC;
    void (*childSetup)() = nullptr;
    std::string program = "mdmi";
};

// A run of the tool in the background: started at construction, collected by Wait.
class ToolProcess {
public:
    ToolProcess(const std::vector<std::string>& args, const std::vector<std::string>& env = {}, ToolIo io = {})
        : m_outPath(io.out.empty() ? m_dir / "out" : io.out), m_ownOut(io.out.empty()), m_errPath(m_dir / "err") {
        m_pid = fork();
        if (m_pid == 0) {
            if (!io.in.empty()) {
                const int in = open(io.in.c_str(), O_RDONLY);
                dup2(in, STDIN_FILENO);
            }
            const int out = open(m_outPath.c_str(), io.outFlags, 0600);
            const int err = open(m_errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, STDOUT_FILENO);
            dup2(err, STDERR_FILENO);
            if (io.childSetup != nullptr) io.childSetup();
            ExecTool(args, env, io.program);
        }
    }
    ~ToolProcess() {
        if (m_pid > 0 && !m_waited) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    pid_t pid() const { return m_pid; }
    // Standard output so far (the file it goes to).
    std::string OutSoFar() const { return ReadFile(m_outPath); }
    std::string ErrSoFar() const { return ReadFile(m_errPath); }

    ToolResult Wait() {
        ToolResult r;
        int status = 0;
        if (m_pid > 0 && waitpid(m_pid, &status, 0) == m_pid) {
            m_waited = true;
            if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
            if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
        }
        if (m_ownOut) r.out = ReadFile(m_outPath);
        r.err = ReadFile(m_errPath);
        return r;
    }

private:
    TempDir m_dir;
    std::string m_outPath;
    bool m_ownOut;
    std::string m_errPath;
    pid_t m_pid = -1;
    bool m_waited = false;
};

// Runs the tool with the arguments, standard output and error to files.
inline ToolResult RunTool(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                          const ToolIo& io = {}) {
    ToolProcess tool(args, env, io);
    return tool.Wait();
}

// Runs the tool with its standard output on a pipe that nobody reads, closed before the tool writes (as
// `mdmi replay ... | head -0`); the signal that ended it, 0 when it exited.
inline int RunToolIntoClosedPipe(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDERR_FILENO);
        ExecTool(args, env);
    }
    close(fds[0]);
    close(fds[1]);
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

struct TerminalResult {
    int status = -1;
    std::string terminal;  // what the tool wrote to the terminal (raw: no line-end translation)
    std::string out;       // its standard output when that went to a file
};

// Runs the tool with its standard error on a pseudo-terminal, and its standard output there too when
// outToTerminal (otherwise to a file).
inline TerminalResult RunToolOnTerminal(const std::vector<std::string>& args, bool outToTerminal) {
    TerminalResult r;
    TempDir dir;
    const std::string outPath = dir / "out";
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return r;
    // Opened here and handed down, so that the terminal has a user from the start to the tool's end.
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0) {
        close(master);
        return r;
    }
    termios raw {};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    const pid_t pid = fork();
    if (pid == 0) {
        close(master);
        dup2(slave, STDERR_FILENO);
        dup2(outToTerminal ? slave : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
        close(slave);
        ExecTool(args, {});
    }
    close(slave);
    // Read while the tool runs, so that it never waits on a full terminal; the read fails once every end of
    // the terminal in the child is closed.
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) {
            r.terminal.append(buffer, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    close(master);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    r.out = ReadFile(outPath);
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
