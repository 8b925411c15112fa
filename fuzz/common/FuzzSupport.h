// Shared pieces of the fuzz targets: a failed check aborts with its reason (libFuzzer keeps the input),
// and inputs that must be files are handed over as memory files.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/MonitorLogRule.h"

#define FUZZ_CHECK(cond, ...)                                            \
    do {                                                                 \
        if (!(cond)) {                                                   \
            std::fprintf(stderr, "check failed: %s: ", #cond);           \
            std::fprintf(stderr, __VA_ARGS__);                           \
            std::fprintf(stderr, "\n");                                  \
            std::abort();                                                \
        }                                                                \
    } while (0)

namespace fuzz {

// A file in memory holding the bytes, reachable by path while the object lives.
class MemoryFile {
public:
    MemoryFile(const uint8_t* data, size_t size) : m_fd(memfd_create("fuzz", 0)) {
        FUZZ_CHECK(m_fd >= 0, "memfd_create");
        size_t done = 0;
        while (done < size) {
            const ssize_t n = write(m_fd, data + done, size - done);
            FUZZ_CHECK(n > 0, "write");
            done += static_cast<size_t>(n);
        }
        m_path = "/proc/self/fd/" + std::to_string(m_fd);
    }
    ~MemoryFile() { close(m_fd); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    const std::string& path() const { return m_path; }

private:
    int m_fd;
    std::string m_path;
};

// A pointer and length handed back by a reader must lie inside the buffer it read.
inline bool Inside(const uint8_t* p, uint64_t n, const uint8_t* data, size_t len) {
    if (p == nullptr) return true;
    return p >= data && p <= data + len && n <= static_cast<uint64_t>(data + len - p);
}

// Little-endian value of n bytes (1 to 8), sign-extended when asked: what a field read must give.
inline int64_t LittleEndian(const uint8_t* p, size_t n, bool isSigned) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    if (isSigned && n < 8 && (v >> (8 * n - 1)) & 1) v |= ~0ULL << (8 * n);
    return static_cast<int64_t>(v);
}

}  // namespace fuzz

namespace fuzz {

// Nothing reaches stderr (the fuzzer's own lines stay readable); the monitor writes every level, so that
// its formatting of what it read is run too.
inline void QuietLogs(int monitorLevel = 2) {
    setenv("MDMI_LOG_PRIORITY", "9", 1);
    libmdmonitor::monitorDebugLevel.store(monitorLevel);
}

}  // namespace fuzz
