#include "libmdmonitor/replay/DHLStreamPlayer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/transport/StopFlag.h"

namespace libmdmonitor {

namespace {

constexpr uint8_t kSync[4] = {0xAC, 0xDB, 0xCF, 0xE5};

// What a step reading a frame or a sync word reports when its next byte did not come: a rewind voids what
// was read (malformed, search for a sync word again); anything else ends the reading.
int Interrupted(int nextByteResult) { return nextByteResult == 0 ? 0 : -1; }

}  // namespace

DHLStreamPlayer::DHLStreamPlayer()
    : m_readBuf(new uint8_t[kReadBufferSize]), m_frameBuf(new uint8_t[kFrameBufferSize]) {}

DHLStreamPlayer::~DHLStreamPlayer() { CloseFile(); }

bool DHLStreamPlayer::OpenFile(const char* path, int rewind) {
    CloseFile();
    if (path == nullptr) {
        MDM_LOGE("szPath is NULL");
        return false;
    }
    if (rewind < -1) {
        MDM_LOGE("autoRewind < 0 but != -1. [%d]", rewind);
        return false;
    }
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        MDM_LOGE("Failed to open [%s]. error = [%s]", path, std::strerror(errno));
        return false;
    }
    m_fd = fd;
    autoRewind = rewind;
    m_state = kStateSync;
    // A new file starts with nothing buffered from the previous one.
    m_readLen = m_readPos = 0;
    m_frameLen = 0;
    m_passYieldedFrame = false;
    return true;
}

void DHLStreamPlayer::CloseFile() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void DHLStreamPlayer::FlushUnknownFrame(bool force) {
    if (force ? m_frameLen > 0 : m_frameLen >= kFlushThreshold) m_frameLen = 0;
}

int DHLStreamPlayer::CheckOut(uint8_t& b) {
    if (m_readPos >= m_readLen) {
        m_readPos = m_readLen = 0;
        ssize_t n;
        do {
            n = ::read(m_fd, m_readBuf.get(), kReadBufferSize);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            MDM_LOGE("Failed to read file. Error = [%s]", std::strerror(errno));
            return -1;
        }
        if (n == 0) return 0;
        m_readLen = static_cast<int>(n);
    }
    b = m_readBuf[m_readPos++];
    return 1;
}

int DHLStreamPlayer::NextByte(uint8_t& b) {
    // The flag is looked at only when the read buffer is used up, off the per-byte path.
    if (m_readPos >= m_readLen && IsStopRequested(m_stop)) return kNoByte;
    const int r = CheckOut(b);
    if (r == 1) {
        // The frame buffer never grows past its end; a frame that does not fit is refused by its reader.
        if (m_frameLen < kFrameBufferSize) m_frameBuf[m_frameLen++] = b;
        return kByte;
    }
    if (r == -1 || autoRewind == 0) {
        std::printf("CheckOut(%d) = -1 || autoRewind(%d) == 0\n", r, autoRewind);
        return kNoByte;
    }
    // Every pass starts at the first byte searching for a sync word, so a pass that gave no frame (an
    // empty file, garbage only, nothing but malformed headers) would give none however often it is read.
    if (!m_passYieldedFrame) {
        MDM_LOGE("No complete frame in a whole pass of the file; reading ends.");
        std::printf("CheckOut(%d) = -1 || autoRewind(%d) == 0\n", r, autoRewind);
        return kNoByte;
    }
    if (::lseek(m_fd, 0, SEEK_SET) < 0) {
        std::printf("CheckOut(%d) = -1 || autoRewind(%d) == 0\n", -1, autoRewind);
        return kNoByte;
    }
    if (autoRewind > 0) --autoRewind;
    m_passYieldedFrame = false;
    // What was read of a frame cut off by the end of the file must not be joined to the file's first bytes.
    m_frameLen = 0;
    return kRewound;
}

bool DHLStreamPlayer::ReadByte(uint8_t& b) {
    int r;
    while ((r = NextByte(b)) == kRewound) {
    }
    return r == kByte;
}

int DHLStreamPlayer::GetDHLSyncWords() {
    uint8_t b = 0;
    int r = NextByte(b);
    if (r != kByte) return Interrupted(r);
    if (b != kSync[0]) {
        if (m_frameLen >= kFlushThreshold) m_frameLen = 0;
        return 0;
    }
    size_t expect = 1;
    while (expect < 4) {
        if (m_frameLen >= kFlushThreshold) m_frameLen = 0;
        if ((r = NextByte(b)) != kByte) return Interrupted(r);
        if (b == kSync[expect]) {
            ++expect;
        } else if (b == kSync[0]) {
            expect = 1;
        } else {
            return 0;
        }
    }
    return 1;
}

int DHLStreamPlayer::GetDHLTlvFrame(const uint8_t*& payload, uint8_t& frameType, size_t& len) {
    uint8_t header = 0;
    int r = NextByte(header);
    if (r != kByte) return Interrupted(r);
    while (header == kSync[0]) {
        for (size_t i = 1; i < 4; ++i) {
            uint8_t b = 0;
            if ((r = NextByte(b)) != kByte) return Interrupted(r);
            if (b != kSync[i]) return 0;
        }
        // Repeated sync words carry nothing: drop them so that they cannot fill the frame buffer.
        m_frameLen = 0;
        if ((r = NextByte(header)) != kByte) return Interrupted(r);
    }
    uint8_t lo = 0, hi = 0;
    if ((r = NextByte(frameType)) != kByte || (r = NextByte(lo)) != kByte || (r = NextByte(hi)) != kByte)
        return Interrupted(r);
    const size_t payloadLen = static_cast<size_t>(lo) | static_cast<size_t>(hi) << 8;
    if (payloadLen == 0) return 0;
    const size_t prefix = GET_DHL_TLV_HEADER_EVENT_FLAG(header) ? 4 : 0;
    if (m_frameLen >= kFrameBufferSize ||
        prefix + payloadLen > static_cast<size_t>(kFrameBufferSize - m_frameLen))
        return 0;
    len = payloadLen;
    payload = m_frameBuf.get() + m_frameLen + prefix;
    r = ReadBytes(prefix + payloadLen);
    return r == kByte ? 1 : Interrupted(r);
}

int DHLStreamPlayer::ReadBytes(size_t n) {
    // The caller made room for n bytes. Whole runs come straight from the read buffer; a refill (or a
    // rewind at the end of the file) goes through NextByte.
    while (n > 0) {
        const size_t buffered = static_cast<size_t>(m_readLen - m_readPos);
        if (buffered == 0) {
            uint8_t b = 0;
            const int r = NextByte(b);
            if (r != kByte) return r;
            --n;
            continue;
        }
        const size_t run = buffered < n ? buffered : n;
        std::memcpy(m_frameBuf.get() + m_frameLen, m_readBuf.get() + m_readPos, run);
        m_frameLen += static_cast<int>(run);
        m_readPos += static_cast<int>(run);
        n -= run;
    }
    return kByte;
}

const uint8_t* DHLStreamPlayer::GetFrame(uint8_t& frameType, size_t& len) {
    if (m_fd < 0) return nullptr;
    m_frameLen = 0;
    for (;;) {
        if (m_state == kStateFrame) {
            const uint8_t* payload = nullptr;
            const int r = GetDHLTlvFrame(payload, frameType, len);
            if (r == 1) {
                m_passYieldedFrame = true;
                return payload;
            }
            if (r == -1) {
                std::printf("GetDHLTlvFrame = -1");
                return nullptr;
            }
            m_state = kStateSync;
        } else if (m_state == kStateSync) {
            const int r = GetDHLSyncWords();
            if (r == 1) {
                // Skipped garbage is of no use once a sync word is found; dropping it leaves room for the
                // largest frame.
                FlushUnknownFrame(true);
                m_state = kStateFrame;
            } else if (r == -1) {
                std::printf("GetDHLSyncWords  = -1");
                return nullptr;
            }
        } else {
            m_state = kStateSync;
        }
    }
}

}  // namespace libmdmonitor
