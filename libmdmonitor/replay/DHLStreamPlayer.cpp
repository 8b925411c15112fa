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

// What a step reading a frame or a sync word reports when its next byte did not come: a rewind voids what
// was read, and a frame cut by the end has given its bytes back to the search (malformed either way: search
// for a sync word again); no more bytes ends the reading.
int Interrupted(int nextByteResult) { return nextByteResult < 0 ? -1 : 0; }

void PrintEnd(int checkOutResult, int autoRewind) {
    std::printf("CheckOut(%d) = -1 || autoRewind(%d) == 0\n", checkOutResult, autoRewind);
}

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
    Reset(rewind);
    return true;
}

bool DHLStreamPlayer::OpenStream(DHLStreamSource* source, int rewind) {
    CloseFile();
    if (source == nullptr) {
        MDM_LOGE("The stream source is NULL");
        return false;
    }
    if (rewind < -1) {
        MDM_LOGE("autoRewind < 0 but != -1. [%d]", rewind);
        return false;
    }
    m_source = source;
    Reset(rewind);
    return true;
}

void DHLStreamPlayer::Reset(int rewind) {
    m_runPos = m_runEnd = m_runLimit = m_runFrame = nullptr;
    m_runShapeLimit = 0;
    autoRewind = rewind;
    m_state = kStateSync;
    // A new file starts with nothing buffered from the previous one.
    m_readLen = m_readPos = 0;
    m_frameLen = 0;
    m_passYieldedFrame = false;
    m_readFailed = false;
    m_again.clear();
    m_againPos = 0;
    m_damage = DHLStreamDamage{};
    m_offset = m_goodEnd = m_syncStart = m_frameStart = m_headerOffset = m_frameDeclared = 0;
    m_declaredPayload = 0;
    m_lengthKnown = m_inFrame = m_afterSync = m_hasRefusal = m_hasCut = false;
}

void DHLStreamPlayer::CloseFile() {
    // Where the reading stopped stays readable.
    LeaveRun();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_source = nullptr;
}

void DHLStreamPlayer::FlushUnknownFrame(bool force) {
    LeaveRun();
    if (force ? m_frameLen > 0 : m_frameLen >= kFlushThreshold) m_frameLen = 0;
}

void DHLStreamPlayer::EnterRun() {
    m_runBase = m_offset - static_cast<uint64_t>(m_readPos);
    m_runPos = m_readBuf.get() + m_readPos;
    m_runEnd = m_readBuf.get() + m_readLen;
    const int last = m_readLen - static_cast<int>(kSyncWordSize + kHeaderSize);
    m_runLimit = m_readBuf.get() + (last >= 0 ? last + 1 : 0);
    m_runFrame = nullptr;
    m_runShapeLimit = 0;
}

void DHLStreamPlayer::LeaveRun() {
    if (m_runPos == nullptr) return;
    if (const uint8_t* frame = LastFrameOfRun()) {
        // Frames of the run were read in place, with the frame buffer emptied ahead of each.
        m_frameStart = RunOffset(frame);
        m_frameLen = 0;
    }
    m_readPos = static_cast<int>(m_runPos - m_readBuf.get());
    m_offset = m_goodEnd = RunOffset(m_runPos);
    m_runPos = m_runEnd = m_runLimit = m_runFrame = nullptr;
    m_runShapeLimit = 0;
}

ssize_t DHLStreamPlayer::ReadInput(uint8_t* buffer, size_t n) {
    if (m_source != nullptr) return m_source->Read(buffer, n);
    ssize_t got;
    do {
        got = ::read(m_fd, buffer, n);
    } while (got < 0 && errno == EINTR);
    return got;
}

bool DHLStreamPlayer::RewindInput() {
    if (m_source != nullptr) return m_source->Rewind();
    return ::lseek(m_fd, 0, SEEK_SET) >= 0;
}

int DHLStreamPlayer::CheckOut(uint8_t& b) {
    LeaveRun();
    if (m_readPos >= m_readLen) {
        m_readPos = m_readLen = 0;
        const ssize_t n = ReadInput(m_readBuf.get(), kReadBufferSize);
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
    if (m_readPos < m_readLen && m_again.empty()) {
        // The common case: the next byte of the read buffer.
        b = m_readBuf[m_readPos++];
    } else if (m_againPos < m_again.size()) {
        b = m_again[m_againPos++];
        if (m_againPos == m_again.size()) {
            m_again.clear();
            m_againPos = 0;
        }
    } else {
        // The flag is looked at only when the read buffer is used up, off the per-byte path.
        if (m_readPos >= m_readLen && IsStopRequested(m_stop)) return kNoByte;
        const int r = CheckOut(b);
        if (r != 1) {
            if (r == -1) {
                m_readFailed = true;
                PrintEnd(r, autoRewind);
                return kNoByte;
            }
            return EndOfInput();
        }
    }
    // The frame buffer never grows past its end; a frame that does not fit is refused by its reader.
    if (m_frameLen < kFrameBufferSize) m_frameBuf[m_frameLen++] = b;
    ++m_offset;
    return kByte;
}

int DHLStreamPlayer::EndOfInput() {
    // A frame that the end cut gives its bytes back to the search first: they may hold the frames that a
    // false header swallowed. The end comes again once they are looked at.
    if (m_inFrame && m_offset > m_frameStart) {
        m_hasCut = true;
        m_cutOffset = m_frameStart;
        m_cutPresent = m_offset - m_frameStart;
        m_cutDeclared = m_lengthKnown ? m_frameDeclared : 0;
        NoteRefusal(DHLStreamDamage::kPastTheEnd, m_lengthKnown ? m_declaredPayload : 0);
        GiveBackFrameBytes();
        return kCut;
    }
    EndPass();
    if (autoRewind == 0) {
        PrintEnd(0, autoRewind);
        return kNoByte;
    }
    // Every pass starts at the first byte searching for a sync word, so a pass that gave no frame (an
    // empty file, garbage only, nothing but malformed headers) would give none however often it is read.
    if (!m_passYieldedFrame) {
        MDM_LOGE("No complete frame in a whole pass of the file; reading ends.");
        PrintEnd(0, autoRewind);
        return kNoByte;
    }
    if (!RewindInput()) {
        PrintEnd(-1, autoRewind);
        return kNoByte;
    }
    if (autoRewind > 0) --autoRewind;
    m_passYieldedFrame = false;
    // What was read of a frame cut off by the end of the file must not be joined to the file's first bytes.
    m_frameLen = 0;
    m_offset = m_goodEnd = 0;
    return kRewound;
}

void DHLStreamPlayer::NoteRefusal(DHLStreamDamage::Cause cause, uint32_t declared) {
    if (m_hasRefusal) return;
    m_hasRefusal = true;
    m_refusal.cause = cause;
    m_refusal.headerOffset = m_headerOffset;
    m_refusal.declared = declared;
}

void DHLStreamPlayer::GiveBackFrameBytes() {
    // The frame buffer holds the frame from its header on, the bytes right after its sync word; they go
    // ahead of whatever was still to be looked at again.
    const size_t n = static_cast<size_t>(m_frameLen);
    std::vector<uint8_t> again(m_frameBuf.get(), m_frameBuf.get() + n);
    again.insert(again.end(), m_again.begin() + static_cast<std::ptrdiff_t>(m_againPos), m_again.end());
    m_again.swap(again);
    m_againPos = 0;
    m_offset -= n;
    m_frameLen = 0;
}

int DHLStreamPlayer::Refuse(DHLStreamDamage::Cause cause, uint32_t declared) {
    NoteRefusal(cause, declared);
    GiveBackFrameBytes();
    return 0;
}

void DHLStreamPlayer::AddRun(uint64_t end) {
    if (end > m_goodEnd) {
        DHLStreamDamage::Run run;
        run.offset = m_goodEnd;
        run.length = end - m_goodEnd;
        if (m_hasRefusal && m_refusal.headerOffset < end) {
            run.cause = m_refusal.cause;
            run.headerOffset = m_refusal.headerOffset;
            run.declared = m_refusal.declared;
        }
        m_damage.garbageBytes += run.length;
        ++m_damage.garbageRuns;
        if (m_damage.runs.size() < DHLStreamDamage::kRunsKept) m_damage.runs.push_back(run);
    }
    m_hasRefusal = false;
    m_goodEnd = end;
}

void DHLStreamPlayer::EndPass() {
    if (m_hasCut) {
        AddRun(m_cutOffset);
        m_damage.cutFrame = true;
        m_damage.cutOffset = m_cutOffset;
        m_damage.cutPresent = m_cutPresent;
        m_damage.cutDeclared = m_cutDeclared;
        m_hasCut = false;
    } else {
        AddRun(m_offset);
    }
}

bool DHLStreamPlayer::ReadByte(uint8_t& b) {
    LeaveRun();
    int r;
    while ((r = NextByte(b)) == kRewound || r == kCut) {
    }
    return r == kByte;
}

int DHLStreamPlayer::GetDHLSyncWords() {
    LeaveRun();
    uint8_t b = 0;
    uint64_t at = m_offset;
    int r = NextByte(b);
    if (r != kByte) return Interrupted(r);
    if (b != kSyncWord[0]) {
        if (m_frameLen >= kFlushThreshold) m_frameLen = 0;
        return 0;
    }
    m_syncStart = at;
    size_t expect = 1;
    while (expect < 4) {
        if (m_frameLen >= kFlushThreshold) m_frameLen = 0;
        at = m_offset;
        if ((r = NextByte(b)) != kByte) return Interrupted(r);
        if (b == kSyncWord[expect]) {
            ++expect;
        } else if (b == kSyncWord[0]) {
            expect = 1;
            m_syncStart = at;
        } else {
            return 0;
        }
    }
    return 1;
}

int DHLStreamPlayer::GetDHLTlvFrame(const uint8_t*& payload, uint8_t& frameType, size_t& len) {
    LeaveRun();
    struct InFrame {
        bool& flag;
        explicit InFrame(bool& f) : flag(f) { flag = true; }
        ~InFrame() { flag = false; }
    } inFrame(m_inFrame);
    m_frameStart = m_afterSync ? m_syncStart : m_offset;
    m_afterSync = false;
    m_lengthKnown = false;
    m_headerOffset = m_offset;
    uint8_t header = 0;
    int r = NextByte(header);
    if (r != kByte) return Interrupted(r);
    while (header == kSyncWord[0]) {
        for (size_t i = 1; i < 4; ++i) {
            uint8_t b = 0;
            if ((r = NextByte(b)) != kByte) return Interrupted(r);
            if (b != kSyncWord[i]) return Refuse(DHLStreamDamage::kBrokenSyncWord, 0);
        }
        // Repeated sync words carry nothing: drop them so that they cannot fill the frame buffer.
        m_frameLen = 0;
        m_headerOffset = m_offset;
        if ((r = NextByte(header)) != kByte) return Interrupted(r);
    }
    uint8_t lo = 0, hi = 0;
    if ((r = NextByte(frameType)) != kByte || (r = NextByte(lo)) != kByte || (r = NextByte(hi)) != kByte)
        return Interrupted(r);
    const size_t payloadLen = static_cast<size_t>(lo) | static_cast<size_t>(hi) << 8;
    if (payloadLen == 0) return Refuse(DHLStreamDamage::kZeroLength, 0);
    const size_t prefix = GET_DHL_TLV_HEADER_EVENT_FLAG(header) ? 4 : 0;
    m_lengthKnown = true;
    m_declaredPayload = static_cast<uint32_t>(payloadLen);
    m_frameDeclared = m_offset - m_frameStart + prefix + payloadLen;
    if (m_frameLen >= kFrameBufferSize ||
        prefix + payloadLen > static_cast<size_t>(kFrameBufferSize - m_frameLen)) {
        if (m_damage.tooLong++ == 0) m_damage.firstTooLongOffset = m_headerOffset;
        return Refuse(DHLStreamDamage::kTooLong, m_declaredPayload);
    }
    len = payloadLen;
    payload = m_frameBuf.get() + m_frameLen + prefix;
    r = ReadBytes(prefix + payloadLen);
    return r == kByte ? 1 : Interrupted(r);
}

int DHLStreamPlayer::ReadBytes(size_t n) {
    // The caller made room for n bytes. Whole runs come straight from the bytes given back to the search and
    // from the read buffer; a refill (or the end of the file) goes through NextByte.
    while (n > 0) {
        const uint8_t* from = nullptr;
        size_t available = 0;
        const bool again = m_againPos < m_again.size();
        if (again) {
            from = m_again.data() + m_againPos;
            available = m_again.size() - m_againPos;
        } else {
            from = m_readBuf.get() + m_readPos;
            available = static_cast<size_t>(m_readLen - m_readPos);
        }
        if (available == 0) {
            uint8_t b = 0;
            const int r = NextByte(b);
            if (r != kByte) return r;
            --n;
            continue;
        }
        const size_t run = available < n ? available : n;
        std::memcpy(m_frameBuf.get() + m_frameLen, from, run);
        m_frameLen += static_cast<int>(run);
        m_offset += run;
        n -= run;
        if (!again) {
            m_readPos += static_cast<int>(run);
        } else if ((m_againPos += run) == m_again.size()) {
            m_again.clear();
            m_againPos = 0;
        }
    }
    return kByte;
}

const uint8_t* DHLStreamPlayer::FrameInPlace(uint8_t& frameType, size_t& len) {
    if (!m_again.empty()) return nullptr;
    const uint8_t* p = m_readBuf.get() + m_readPos;
    const size_t available = static_cast<size_t>(m_readLen - m_readPos);
    size_t at = 0;
    // Repeated sync words ahead of the header carry nothing.
    while (available - at >= kSyncWordSize && std::memcmp(p + at, kSyncWord, kSyncWordSize) == 0)
        at += kSyncWordSize;
    if (available - at < kHeaderSize) return nullptr;
    const uint8_t header = p[at];
    // A sync word cut by the buffer's end or broken off, a zero length: for the byte-wise reader.
    if (header == kSyncWord[0]) return nullptr;
    const size_t payloadLen = static_cast<size_t>(p[at + 2]) | static_cast<size_t>(p[at + 3]) << 8;
    if (payloadLen == 0) return nullptr;
    const size_t prefix = GET_DHL_TLV_HEADER_EVENT_FLAG(header) ? 4 : 0;
    const size_t end = at + kHeaderSize + prefix + payloadLen;
    if (end > available) return nullptr;
    // The bookkeeping of the byte-wise reader for the same frame.
    m_frameStart = m_afterSync ? m_syncStart : m_offset;
    m_afterSync = false;
    m_headerOffset = m_offset + at;
    m_lengthKnown = true;
    m_declaredPayload = static_cast<uint32_t>(payloadLen);
    m_frameDeclared = m_headerOffset + kHeaderSize - m_frameStart + prefix + payloadLen;
    frameType = p[at + 1];
    len = payloadLen;
    m_readPos += static_cast<int>(end);
    m_offset += end;
    return p + at + kHeaderSize + prefix;
}

void DHLStreamPlayer::SkipToSyncCandidate() {
    if (!m_again.empty() || m_readPos >= m_readLen) return;
    const uint8_t* from = m_readBuf.get() + m_readPos;
    const size_t available = static_cast<size_t>(m_readLen - m_readPos);
    const void* found = std::memchr(from, kSyncWord[0], available);
    const size_t skip = found != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(found) - from) : available;
    // Skipped bytes are garbage the search would have dropped from the frame buffer once a sync word came.
    m_readPos += static_cast<int>(skip);
    m_offset += skip;
    m_frameLen = 0;
}

const uint8_t* DHLStreamPlayer::FindFrame(uint8_t& frameType, size_t& len) {
    LeaveRun();
    if (m_fd < 0 && m_source == nullptr) return nullptr;
    m_frameLen = 0;
    for (;;) {
        if (m_state == kStateFrame) {
            const uint8_t* payload = FrameInPlace(frameType, len);
            const int r = payload != nullptr ? 1 : GetDHLTlvFrame(payload, frameType, len);
            if (r == 1) {
                m_passYieldedFrame = true;
                // What lay between the last frame and this one was skipped; a frame cut by the end before
                // this one was a false header.
                if (m_frameStart != m_goodEnd || m_hasRefusal) AddRun(m_frameStart);
                m_hasCut = false;
                m_goodEnd = m_offset;
                // Bytes given back to the search are still ahead of the read buffer.
                if (m_again.empty()) EnterRun();
                return payload;
            }
            if (r == -1) {
                std::printf("GetDHLTlvFrame = -1");
                return nullptr;
            }
            m_state = kStateSync;
        } else if (m_state == kStateSync) {
            SkipToSyncCandidate();
            const int r = GetDHLSyncWords();
            if (r == 1) {
                // Skipped garbage is of no use once a sync word is found; dropping it leaves room for the
                // largest frame.
                FlushUnknownFrame(true);
                m_state = kStateFrame;
                m_afterSync = true;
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
