// Reads a recorded DHL log file back frame by frame: frames are found by their sync word, garbage between
// them is skipped, and the file may be rewound at its end a given number of times or without end. A frame
// that fails its checks (an empty length, a broken sync word, a length the rest of the file does not hold)
// costs nothing of what follows it: the search goes on from the byte after its sync word. A frame cut off
// by the end of the file is dropped, a pass through the whole file that gives no frame ends the reading,
// and an owner's stop flag ends it early. What was skipped, and where, is kept in a damage account.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "mdmi_platform/export.h"

namespace libmdmonitor {

// The bytes of a recorded stream that is not read from a file by its path (standard input, a pipe, a
// compressed capture).
class MDMI_EXPORT DHLStreamSource {
public:
    virtual ~DHLStreamSource() = default;
    // Up to n bytes into buffer: how many, 0 at the end, -1 on a read error.
    virtual ssize_t Read(uint8_t* buffer, size_t n) = 0;
    // Back to the first byte, for a rewind; false when the stream cannot go back.
    virtual bool Rewind() = 0;
};

// What a stream held besides whole frames. Offsets count the bytes of the stream from its first (of the
// pass, when it is rewound).
struct MDMI_EXPORT DHLStreamDamage {
    // Why the first frame header met in a run of skipped bytes was not taken.
    enum Cause : uint8_t {
        kNoHeader = 0,     // no frame header: bytes without a sync word
        kZeroLength,       // a header declaring 0 bytes
        kBrokenSyncWord,   // a sync word broken off where a header was expected
        kTooLong,          // more bytes than the frame buffer holds
        kPastTheEnd,       // more bytes than the stream holds
    };
    struct Run {
        uint64_t offset = 0;  // first byte skipped
        uint64_t length = 0;
        Cause cause = kNoHeader;
        uint64_t headerOffset = 0;  // the header of the cause
        uint32_t declared = 0;      // the payload length that header declares
    };
    static constexpr size_t kRunsKept = 8;

    uint64_t garbageBytes = 0;
    uint64_t garbageRuns = 0;
    std::vector<Run> runs;  // the first kRunsKept

    // The last frame of the stream, when the end came in the middle of it.
    bool cutFrame = false;
    uint64_t cutOffset = 0;    // its first byte (its sync word, when it had one)
    uint64_t cutPresent = 0;   // bytes of it in the stream
    uint64_t cutDeclared = 0;  // bytes it would have taken; 0 when the end came in its header

    uint64_t tooLong = 0;  // frames refused as longer than the frame buffer
    uint64_t firstTooLongOffset = 0;

    bool Any() const { return garbageBytes != 0 || cutFrame || tooLong != 0; }
};

class MDMI_EXPORT DHLStreamPlayer {
public:
    static constexpr int kReadBufferSize = 0x10000;
    static constexpr int kFrameBufferSize = 0x30000;
    // Bytes of skipped garbage after which the frame buffer is emptied while searching.
    static constexpr int kFlushThreshold = 0x20000;
    static constexpr int kStateSync = 1;
    static constexpr int kStateFrame = 2;

    DHLStreamPlayer();
    virtual ~DHLStreamPlayer();
    DHLStreamPlayer(const DHLStreamPlayer&) = delete;
    DHLStreamPlayer& operator=(const DHLStreamPlayer&) = delete;

    // autoRewind: -1 rewinds without end, 0 stops at the end, N > 0 rewinds N more times.
    bool OpenFile(const char* path, int autoRewind);
    // Reads from source (not owned; it must outlive the reading) instead of a file; autoRewind as above,
    // and a source that cannot go back ends at its end.
    bool OpenStream(DHLStreamSource* source, int autoRewind);
    // The next frame's payload (valid until the next call) with its type and length; null at the end.
    // frameType is written only when it differs from the frame's type, so it is read: an initialized
    // variable.
    const uint8_t* GetFrame(uint8_t& frameType, size_t& len) {
        const uint8_t* payload = NextFrameOfRun(frameType, len);
        return payload != nullptr ? payload : FindFrame(frameType, len);
    }
    void CloseFile();
    void FlushUnknownFrame(bool force);
    // Once *stop is raised, reading ends at the next refill of the read buffer or rewind (null: never).
    void SetStopFlag(const volatile bool* stop) { m_stop = stop; }

    // Since the file was opened: what was skipped. The account of a pass is complete once GetFrame has
    // given null at its end.
    const DHLStreamDamage& Damage() const { return m_damage; }
    // Whether the reading ended on a read error (rather than at the end, or by the stop flag).
    bool ReadFailed() const { return m_readFailed; }
    // The offset in the stream of the next byte to be looked at.
    uint64_t Offset() const { return m_runPos != nullptr ? RunOffset(m_runPos) : m_offset; }
    // The offset in the stream of the first byte (the sync word) of the frame GetFrame gave last.
    uint64_t FrameOffset() const {
        const uint8_t* frame = LastFrameOfRun();
        return frame != nullptr ? RunOffset(frame) : m_frameStart;
    }

    static uint8_t GET_DHL_TLV_HEADER_EVENT_FLAG(uint8_t header) { return header & 0x20; }

    // Steps of GetFrame.
    int GetDHLSyncWords();                                                         // 1 found, 0 not yet, -1 error
    int GetDHLTlvFrame(const uint8_t*& payload, uint8_t& frameType, size_t& len);  // 1, 0 malformed, -1 error
    bool ReadByte(uint8_t& b);
    int CheckOut(uint8_t& b);  // 1 byte, 0 end of file, -1 read error

private:
    // The frame that follows the last one given, read in place when it lies whole in the run's window with
    // at most one sync word ahead of its header; null for anything else, and outside a run.
    const uint8_t* NextFrameOfRun(uint8_t& frameType, size_t& len);
    // NextFrameOfRun for a frame of any shape: the frame whose header is where its bytes say.
    const uint8_t* NextFrameOfAnyShape(const uint8_t* p, uint8_t& frameType, size_t& len);
    // A frame's shape: its sync word, the event flag of its header byte, its type and its length (its first
    // 8 bytes under kShapeMask). The frames after the first of a run are expected to have its shape, until
    // one has not: while they have, a frame's position waits on nothing read from the buffer, and its bytes
    // are only compared. A capture of mixed shapes pays one failed guess a run.
    static uint64_t Load8(const uint8_t* p) {
        uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static constexpr uint8_t kShapeMask[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0x20, 0xFF, 0xFF, 0xFF};
    // After the first frame of a run, with a sync word and without the event flag, taken at p.
    void ExpectShape(const uint8_t* p, size_t payloadLen);
    // A run of plain frames starts after a frame given with nothing left for the search or the damage
    // account to look at; leaving it brings the cursor, the offsets and the frame buffer up to date, as if
    // each of its frames had gone through FindFrame. Everything but GetFrame's run leaves it first.
    void EnterRun();
    void LeaveRun();
    uint64_t RunOffset(const uint8_t* at) const {
        return m_runBase + static_cast<uint64_t>(at - m_readBuf.get());
    }
    // Where the last frame of the run starts; null before its first.
    const uint8_t* LastFrameOfRun() const {
        return m_runShapeLimit != 0 ? m_runPos - m_runShapeStep : m_runFrame;
    }
    // The frame whose header lies at p + header, when plain and whole in the run's window.
    template <size_t header>
    const uint8_t* FrameWithHeaderAt(const uint8_t* p, uint8_t& frameType, size_t& len);
    // The frame with its header at p + header and its payload at p + payload, when whole in the window.
    template <size_t header, size_t payload>
    const uint8_t* TakeFrame(const uint8_t* p, uint8_t& frameType, size_t& len);
    // The frame layout: the sync word; the header byte, frame type and 16-bit payload length; the event
    // prefix when the header's event flag is set.
    static constexpr uint8_t kSyncWord[4] = {0xAC, 0xDB, 0xCF, 0xE5};
    static constexpr size_t kSyncWordSize = 4, kHeaderSize = 4, kEventPrefixSize = 4;
    // GetFrame for everything the run of plain frames does not cover: the search, the byte-wise reader,
    // refills, rewinds, the damage account and the end.
    const uint8_t* FindFrame(uint8_t& frameType, size_t& len);
    // NextByte results: a byte; the file was rewound (no byte taken; what was read of a frame is void); the
    // end came inside a frame, whose bytes are given again to the search; or no more bytes.
    static constexpr int kByte = 1;
    static constexpr int kRewound = 0;
    static constexpr int kCut = 2;
    static constexpr int kNoByte = -1;
    int NextByte(uint8_t& b);
    // A whole frame held by the read buffer (with nothing given back to the search ahead of it), read in
    // place: its payload there, without a copy. Null when the frame is not whole in the buffer or not
    // plain (a broken sync word, a zero length): the byte-wise reader takes it.
    const uint8_t* FrameInPlace(uint8_t& frameType, size_t& len);
    // While searching for a sync word: skips the read buffer's bytes up to the next candidate first byte.
    void SkipToSyncCandidate();
    // The end of the input: a cut frame given back to the search, a rewind, or the end of the reading.
    int EndOfInput();
    // Appends the next n bytes of the stream to the frame buffer, which has room for them; a NextByte result.
    int ReadBytes(size_t n);
    // A frame that failed its checks: its bytes after its sync word go back to the search.
    int Refuse(DHLStreamDamage::Cause cause, uint32_t declared);
    void NoteRefusal(DHLStreamDamage::Cause cause, uint32_t declared);
    void GiveBackFrameBytes();
    // The bytes skipped since the last frame, up to end, as one run of garbage.
    void AddRun(uint64_t end);
    // The end of a pass: its last run of garbage or its cut frame.
    void EndPass();
    void Reset(int autoRewind);
    ssize_t ReadInput(uint8_t* buffer, size_t n);
    bool RewindInput();

    int m_fd = -1;
    DHLStreamSource* m_source = nullptr;
    int autoRewind = 0;
    int m_state = kStateSync;
    std::unique_ptr<uint8_t[]> m_readBuf;
    int m_readLen = 0;
    int m_readPos = 0;
    std::unique_ptr<uint8_t[]> m_frameBuf;
    int m_frameLen = 0;
    const volatile bool* m_stop = nullptr;
    // Whether the pass through the file since the last rewind (or the opening) gave a frame.
    bool m_passYieldedFrame = false;
    bool m_readFailed = false;
    // A run of plain frames read in place: state 2, no bytes given back, no refusal, cut or sync word
    // pending, the pass has a frame, and the last frame ended where the next byte is. Its cursor stands for
    // m_readPos (and m_offset, m_goodEnd) until it is left; null outside a run.
    const uint8_t* m_runPos = nullptr;
    const uint8_t* m_runEnd = nullptr;    // the end of the bytes read into m_readBuf
    const uint8_t* m_runLimit = nullptr;  // the last place a sync word and a header fit in, plus one
    const uint8_t* m_runFrame = nullptr;  // where the last frame of the run starts; null before its first
    // The shape expected, the type, payload length and bytes of such a frame, and the last place it fits
    // in, plus one (0: none expected). While one is expected, the last frame of the run had that shape and
    // ends at m_runPos, and m_runFrame is not kept.
    uint64_t m_runShape = 0;
    uint8_t m_runShapeType = 0;
    size_t m_runShapeLen = 0;
    size_t m_runShapeStep = 0;
    uintptr_t m_runShapeLimit = 0;
    uint64_t m_runBase = 0;               // the stream offset of m_readBuf[0]

    // Bytes of refused frames, given to the search again before the read buffer: [m_againPos, end).
    std::vector<uint8_t> m_again;
    size_t m_againPos = 0;

    // The damage account, by stream offsets.
    DHLStreamDamage m_damage;
    uint64_t m_offset = 0;      // of the next byte NextByte gives
    uint64_t m_goodEnd = 0;     // the end of the last frame given (or the start of the pass)
    uint64_t m_syncStart = 0;   // the first byte of the sync word being matched
    uint64_t m_frameStart = 0;  // the first byte of the frame being read (its sync word, when it has one)
    uint64_t m_headerOffset = 0;
    uint64_t m_frameDeclared = 0;  // bytes the frame being read takes, once its length is known
    uint32_t m_declaredPayload = 0;
    bool m_lengthKnown = false;
    bool m_inFrame = false;
    bool m_afterSync = false;  // the frame being read follows a sync word the search found
    // The first refused header since the last frame given, for the run of garbage it starts.
    bool m_hasRefusal = false;
    DHLStreamDamage::Run m_refusal;
    // A frame the end of the pass cut; void once a later frame is found.
    bool m_hasCut = false;
    uint64_t m_cutOffset = 0, m_cutPresent = 0, m_cutDeclared = 0;
};

inline const uint8_t* DHLStreamPlayer::NextFrameOfRun(uint8_t& frameType, size_t& len) {
    const uint8_t* p = m_runPos;
    if (__builtin_expect(reinterpret_cast<uintptr_t>(p) < m_runShapeLimit, 1) &&
        __builtin_expect((Load8(p) & Load8(kShapeMask)) == m_runShape, 1)) {
        // The type is written only when it changes: a byte store into the caller's variable beside the
        // cursor's store costs more than the rest of the frame. Where the frame starts follows from the
        // cursor while the shape is expected (LastFrameOfRun).
        if (__builtin_expect(frameType != m_runShapeType, 0)) frameType = m_runShapeType;
        len = m_runShapeLen;
        m_runPos = p + m_runShapeStep;
        return p + kSyncWordSize + kHeaderSize;
    }
    return NextFrameOfAnyShape(p, frameType, len);
}

inline const uint8_t* DHLStreamPlayer::NextFrameOfAnyShape(const uint8_t* p, uint8_t& frameType, size_t& len) {
    // At most one sync word, then the header byte, frame type and 16-bit length; the event flag adds a
    // 4-byte prefix. Both choices are branches rather than arithmetic on the bytes: a capture's frames
    // repeat their shape, so they are predicted and the next frame's position waits only on this one's
    // length. The writers put a sync word ahead of every frame.
    if (p >= m_runLimit) return nullptr;  // fewer than a sync word and a header left, or outside a run
    if (__builtin_expect(std::memcmp(p, kSyncWord, kSyncWordSize) == 0, 1))
        return FrameWithHeaderAt<kSyncWordSize>(p, frameType, len);
    return FrameWithHeaderAt<0>(p, frameType, len);
}

template <size_t header>
inline const uint8_t* DHLStreamPlayer::FrameWithHeaderAt(const uint8_t* p, uint8_t& frameType, size_t& len) {
    if (__builtin_expect(GET_DHL_TLV_HEADER_EVENT_FLAG(p[header]) == 0, 1))
        return TakeFrame<header, header + kHeaderSize>(p, frameType, len);
    // The first byte of the sync word has the flag's bit set too: a (second) sync word where the header
    // should be is for FindFrame.
    if (p[header] == kSyncWord[0]) return nullptr;
    return TakeFrame<header, header + kHeaderSize + kEventPrefixSize>(p, frameType, len);
}

template <size_t header, size_t payload>
inline const uint8_t* DHLStreamPlayer::TakeFrame(const uint8_t* p, uint8_t& frameType, size_t& len) {
    const size_t payloadLen = static_cast<size_t>(p[header + 2]) | static_cast<size_t>(p[header + 3]) << 8;
    // A zero length, or a frame the end of the window cuts (the window may end within an event prefix):
    // for FindFrame. Compared as addresses, so that nothing points past the buffer.
    const uintptr_t end = reinterpret_cast<uintptr_t>(p) + payload + payloadLen;
    if (payloadLen == 0 || end > reinterpret_cast<uintptr_t>(m_runEnd)) return nullptr;
    frameType = p[header + 1];
    len = payloadLen;
    const uint8_t* body = p + payload;
    const bool firstOfRun = m_runFrame == nullptr;
    m_runFrame = p;
    // From the payload on: the next position then waits on the length alone.
    m_runPos = body + payloadLen;
    if (header == kSyncWordSize && payload == header + kHeaderSize && __builtin_expect(firstOfRun, 0)) {
        ExpectShape(p, payloadLen);
    } else {
        // Not the shape expected: no guesses for the rest of the run.
        m_runShapeLimit = 0;
    }
    return body;
}

inline void DHLStreamPlayer::ExpectShape(const uint8_t* p, size_t payloadLen) {
    // The frame lies whole in the window and holds more than 8 bytes, so its first 8 are there.
    m_runShape = Load8(p) & Load8(kShapeMask);
    m_runShapeType = p[kSyncWordSize + 1];
    m_runShapeLen = payloadLen;
    m_runShapeStep = kSyncWordSize + kHeaderSize + payloadLen;
    // Compared as addresses, so that nothing points past the buffer; the window holds this frame, so the
    // limit is past its start and not 0.
    m_runShapeLimit = reinterpret_cast<uintptr_t>(m_runEnd) - m_runShapeStep + 1;
}

}  // namespace libmdmonitor
