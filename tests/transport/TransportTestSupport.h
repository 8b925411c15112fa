// Helpers of the transport tests: abstract-namespace listeners, a socat peer, and an MCP/trap record reader
// written independently of the library's own parser.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "libmdmonitor/core/MonitorLog.h"
#include "mdmi_platform/log_capture.h"

namespace transport_test {

using Bytes = std::vector<uint8_t>;

inline std::string UniqueName(const std::string& what) {
    static std::atomic<int> counter{0};
    return "mdmi_test_" + what + "_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
}

inline void PutLE32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline uint32_t GetLE32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

// The frame a peer expects for a payload: magic AE CD E8 F4, the type magic, the length, the payload.
inline Bytes Frame(uint8_t typeMagic0, uint8_t typeMagic1, const Bytes& payload) {
    Bytes out = {0xAE, 0xCD, 0xE8, 0xF4, typeMagic0, typeMagic1};
    PutLE32(out, static_cast<uint32_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}
inline Bytes TrapFrame(const Bytes& record) { return Frame(0xAC, 0xCA, record); }

// A record with one trap part: the kind, the payload length, the payload.
inline Bytes TrapRecord(uint8_t kind, const Bytes& payload) {
    Bytes out(5 + payload.size());
    out[0] = kind;
    const uint32_t n = static_cast<uint32_t>(payload.size());
    for (int i = 0; i < 4; ++i) out[1 + i] = static_cast<uint8_t>(n >> (8 * i));
    if (!payload.empty()) std::memcpy(out.data() + 5, payload.data(), payload.size());
    return out;
}

// A trap raw record as a client reads it.
struct Record {
    int trapType = 0;
    Bytes payload;
    std::vector<std::pair<int, uint32_t>> discards;  // in record order
};

// Splits a stream of trap frames; false on anything that is not a well-formed trap frame.
inline bool SplitTrapFrames(const Bytes& stream, std::vector<Bytes>& records, size_t* consumed = nullptr) {
    size_t off = 0;
    while (stream.size() - off >= 10) {
        const uint8_t* p = stream.data() + off;
        if (!(p[0] == 0xAE && p[1] == 0xCD && p[2] == 0xE8 && p[3] == 0xF4 && p[4] == 0xAC && p[5] == 0xCA))
            return false;
        const uint32_t len = GetLE32(p + 6);
        if (stream.size() - off - 10 < len) break;
        records.emplace_back(p + 10, p + 10 + len);
        off += 10 + len;
    }
    if (consumed) *consumed = off;
    return true;
}

inline bool ParseRecord(const Bytes& raw, Record& rec) {
    size_t off = 0;
    bool sawTrap = false;
    while (off < raw.size()) {
        if (raw.size() - off < 5) return false;
        const int kind = raw[off];
        const uint32_t n = GetLE32(&raw[off + 1]);
        off += 5;
        if (kind == 1) {
            if (raw.size() - off != size_t(n) * 5) return false;  // discard part must be last
            for (uint32_t i = 0; i < n; ++i, off += 5) rec.discards.emplace_back(raw[off], GetLE32(&raw[off + 1]));
            continue;
        }
        if (sawTrap || raw.size() - off < n) return false;  // exactly one trap part
        sawTrap = true;
        rec.trapType = kind;
        rec.payload.assign(raw.begin() + off, raw.begin() + off + n);
        off += n;
    }
    return sawTrap;
}

// A listening abstract-namespace stream socket with an accept that cannot hang.
class AbstractListener {
public:
    explicit AbstractListener(const std::string& name) {
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const size_t n = name.size() < 107 ? name.size() : 107;
        std::memcpy(addr.sun_path + 1, name.data(), n);
        const socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(m_fd, 8) != 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~AbstractListener() {
        if (m_fd >= 0) close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }
    // The accepted descriptor, or -1 after the timeout.
    int Accept(int timeoutMs = 3000) {
        pollfd p = {m_fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1) return -1;
        return accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    }

private:
    int m_fd = -1;
};

// Reads from fd until want bytes arrived, the peer closed, or the time ran out.
inline Bytes ReadBytes(int fd, size_t want, int timeoutMs = 3000) {
    Bytes out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    uint8_t buf[65536];
    while (out.size() < want) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) != 1) break;
        const ssize_t n = read(fd, buf, sizeof(buf));
        if (n <= 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

// Reads from fd until the peer closes the connection or the time runs out; closed tells which.
inline Bytes ReadUntilClosed(int fd, int timeoutMs, bool& closed) {
    Bytes out;
    closed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    uint8_t buf[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return out;
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) != 1) return out;
        const ssize_t n = read(fd, buf, sizeof(buf));
        if (n <= 0) {
            closed = n == 0;
            return out;
        }
        out.insert(out.end(), buf, buf + n);
    }
}

inline bool WriteAll(int fd, const Bytes& b) {
    size_t done = 0;
    while (done < b.size()) {
        const ssize_t n = write(fd, b.data() + done, b.size() - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// True once an abstract socket of this name is listening (as /proc/net/unix lists it).
inline bool WaitForAbstractListener(const std::string& name, int timeoutMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const std::string needle = " @" + name;
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in("/proc/net/unix");
        std::string line;
        while (std::getline(in, line)) {
            if (line.size() >= needle.size() && line.compare(line.size() - needle.size(), needle.size(), needle) == 0)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

inline std::string FindSocat() {
    for (const char* p : {"/usr/bin/socat", "/bin/socat", "/usr/local/bin/socat"})
        if (access(p, X_OK) == 0) return p;
    return "";
}

// One socat process that accepts a single connection on an abstract name and stores what it receives.
class SocatSink {
public:
    SocatSink(const std::string& socat, const std::string& name, const std::string& file) {
        m_pid = fork();
        if (m_pid == 0) {
            const std::string listen = "ABSTRACT-LISTEN:" + name;
            const std::string open = "OPEN:" + file + ",creat,trunc";
            execl(socat.c_str(), "socat", "-u", listen.c_str(), open.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~SocatSink() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool started() const { return m_pid > 0; }
    // Waits for socat to end on its own; true when it did within the time.
    bool WaitExit(int timeoutMs = 5000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void Kill() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
};

inline Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline size_t CountLogs(const std::vector<mdmi_platform::LogRecord>& logs, int prio, const std::string& text) {
    size_t n = 0;
    for (const auto& r : logs)
        if (r.priority == prio && r.tag == "libmdmonitor" && r.text == text) ++n;
    return n;
}

// Lets every monitor message through for one scope, so that its exact texts can be asserted.
class VerboseMonitorLog {
public:
    VerboseMonitorLog() : m_saved(libmdmonitor::monitorDebugLevel) { libmdmonitor::monitorDebugLevel = 2; }
    ~VerboseMonitorLog() { libmdmonitor::monitorDebugLevel = m_saved; }

private:
    int32_t m_saved;
};

}  // namespace transport_test
