/*
 * Gives a capture as one run of plain bytes, from a file, standard input or a pipe. Open must
 * succeed first, since it makes the buffer that Fill reads into. Read then copies from that buffer
 * or, when the first block starts with the gzip signature, hands over to Inflate; both ask Fill
 * for the next block once m_rawPos reaches m_rawLen. A failure stays in m_error, and each later
 * Read returns -1.
 */
#include "tools/replay/CaptureInput.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/common/FilePaths.h"
#include "tools/common/Interrupt.h"

namespace {

constexpr size_t kRawSize = 1 << 16;
constexpr int kPollMs = 100;

}  // namespace

CaptureInput::~CaptureInput() {
    if (m_zInit) inflateEnd(&m_z);
    // Standard input stays open: m_ownFd is set only for a descriptor that Open opened itself.
    if (m_ownFd && m_fd >= 0) close(m_fd);
}

bool CaptureInput::Open(const std::string& path, std::string& error) {
    if (path == "-") {
        m_fd = STDIN_FILENO;
        m_name = "standard input";
    } else {
        if (!CheckReadableFile(path, "capture", error)) return false;
        m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) {
            error = path + ": cannot open the capture: " + std::strerror(errno);
            return false;
        }
        m_ownFd = true;
        m_name = path;
    }
    struct stat st {};
    if (fstat(m_fd, &st) != 0) {
        error = m_name + ": " + std::strerror(errno);
        return false;
    }
    // Decided by the descriptor, not the path: standard input redirected from a regular file has a
    // size and is not polled.
    m_stream = !S_ISREG(st.st_mode);
    m_size = m_stream ? 0 : static_cast<uint64_t>(st.st_size);
    m_raw.reset(new uint8_t[kRawSize]);
    return true;
}

ssize_t CaptureInput::Fail(const std::string& why) {
    m_error = why;
    return -1;
}

bool CaptureInput::Fill() {
    m_rawLen = m_rawPos = 0;
    // The end is remembered, so a terminal or a FIFO is not read again once it has reported it.
    if (m_rawEnd) return false;
    for (;;) {
        if (InterruptSignal() != 0) {
            m_interrupted = true;
            Fail("interrupted");
            return false;
        }
        // A stream may keep the reader waiting: it waits in short steps, so that a stop is seen.
        if (m_stream) {
            pollfd p{m_fd, POLLIN, 0};
            const int ready = poll(&p, 1, kPollMs);
            // A timeout goes back to the signal check. A hang-up makes poll return above 0, and
            // read then reports the end.
            if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
        }
        const ssize_t n = read(m_fd, m_raw.get(), kRawSize);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            Fail(std::strerror(errno));
            return false;
        }
        if (n == 0) {
            m_rawEnd = true;
            return false;
        }
        m_rawLen = static_cast<size_t>(n);
        m_consumed += m_rawLen;
        return true;
    }
}

ssize_t CaptureInput::Read(uint8_t* buffer, size_t n) {
    if (!m_error.empty()) return -1;
    if (!m_started) {
        m_started = true;
        // Fill returns false both at the end and on a failure; only m_error tells them apart, so
        // an empty capture gives 0.
        if (!Fill()) return m_error.empty() ? 0 : -1;
        m_gzip = m_rawLen >= 2 && m_raw[0] == 0x1F && m_raw[1] == 0x8B;
        if (m_gzip) {
            // 16 + window bits: a gzip wrapper.
            if (inflateInit2(&m_z, 16 + MAX_WBITS) != Z_OK) return Fail("zlib does not start");
            m_zInit = true;
        }
    }
    if (m_gzip) return Inflate(buffer, n);
    if (m_rawPos == m_rawLen && !Fill()) return m_error.empty() ? 0 : -1;
    // A short read is normal: with 10 bytes left in the block and 4096 asked for, it gives 10.
    const size_t take = n < m_rawLen - m_rawPos ? n : m_rawLen - m_rawPos;
    std::memcpy(buffer, m_raw.get() + m_rawPos, take);
    m_rawPos += take;
    return static_cast<ssize_t>(take);
}

ssize_t CaptureInput::Inflate(uint8_t* buffer, size_t n) {
    for (;;) {
        if (m_rawPos == m_rawLen) {
            if (!Fill()) {
                if (!m_error.empty()) return -1;
                // The end of the file: after a whole member it is the end of the capture.
                if (m_memberEnded) return 0;
                return Fail("the compressed data ends before the end of its stream");
            }
        }
        // The reset waits until more input is there. Done as soon as a member ends, it would clear
        // m_memberEnded, and a file ending there would look cut short.
        if (m_memberEnded) {
            // Another member follows (gzip -c a b, or logs appended to one file).
            inflateReset(&m_z);
            m_memberEnded = false;
        }
        m_z.next_in = m_raw.get() + m_rawPos;
        m_z.avail_in = static_cast<uInt>(m_rawLen - m_rawPos);
        m_z.next_out = buffer;
        m_z.avail_out = static_cast<uInt>(n);
        const size_t before = m_rawPos;
        const int rc = inflate(&m_z, Z_NO_FLUSH);
        // zlib leaves in avail_in what it did not use: with m_rawLen 65536 and 536 left, the next
        // call starts at 65000.
        m_rawPos = m_rawLen - m_z.avail_in;
        const size_t made = n - m_z.avail_out;
        // With input and room for output zlib always moves; should it not, the data would hold it up forever.
        if (made == 0 && m_rawPos == before && rc != Z_STREAM_END) return Fail("the compressed data is damaged (zlib makes no progress)");
        if (rc == Z_STREAM_END) {
            m_memberEnded = true;
        } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
            return Fail(std::string("the compressed data is damaged (") + (m_z.msg != nullptr ? m_z.msg : "zlib error") + ")");
        }
        // Input may be used without giving output, as with a gzip header alone. Returning 0 then
        // would mean the end of the capture, so the loop goes on.
        if (made > 0) return static_cast<ssize_t>(made);
    }
}
