// What the file benchmarks share: standard output silenced while the DHL player reads (it prints its
// end-of-file notices there, where the benchmark's report goes), and the plain read() of a whole file that
// the player is measured against.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace mdmi_bench {

class QuietStdout {
public:
    QuietStdout() {
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, STDOUT_FILENO);
            close(devnull);
        }
    }
    ~QuietStdout() {
        std::fflush(stdout);
        if (m_saved >= 0) {
            dup2(m_saved, STDOUT_FILENO);
            close(m_saved);
        }
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int m_saved = -1;
};

// Reads the whole file into buffer, piece after piece of the buffer's size; a sum of first bytes keeps the
// reads from being optimised away.
inline uint64_t ReadWholeFile(const std::string& path, std::vector<uint8_t>& buffer) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return 0;
    uint64_t sum = 0;
    ssize_t n;
    while ((n = read(fd, buffer.data(), buffer.size())) > 0) sum += buffer[0];
    close(fd);
    return sum;
}

}  // namespace mdmi_bench
