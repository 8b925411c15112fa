// Reads a recorded DHL log file back frame by frame: frames are found by their sync word, garbage between
// them is skipped, and the file may be rewound at its end a given number of times or without end. A frame
// cut off by the end of the file is dropped, a pass through the whole file that gives no frame ends the
// reading, and an owner's stop flag ends it early.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "mdmi_platform/export.h"

namespace libmdmonitor {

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
    // The next frame's payload (valid until the next call) with its type and length; null at the end.
    const uint8_t* GetFrame(uint8_t& frameType, size_t& len);
    void CloseFile();
    void FlushUnknownFrame(bool force);
    // Once *stop is raised, reading ends at the next refill of the read buffer or rewind (null: never).
    void SetStopFlag(const volatile bool* stop) { m_stop = stop; }

    static uint8_t GET_DHL_TLV_HEADER_EVENT_FLAG(uint8_t header) { return header & 0x20; }

    // Steps of GetFrame.
    int GetDHLSyncWords();                                                         // 1 found, 0 not yet, -1 error
    int GetDHLTlvFrame(const uint8_t*& payload, uint8_t& frameType, size_t& len);  // 1, 0 malformed, -1 error
    bool ReadByte(uint8_t& b);
    int CheckOut(uint8_t& b);  // 1 byte, 0 end of file, -1 read error

private:
    // NextByte results: a byte, the file was rewound (no byte taken; what was read of a frame is void),
    // or no more bytes.
    static constexpr int kByte = 1;
    static constexpr int kRewound = 0;
    static constexpr int kNoByte = -1;
    int NextByte(uint8_t& b);
    // Appends the next n bytes of the stream to the frame buffer, which has room for them; a NextByte result.
    int ReadBytes(size_t n);

    int m_fd = -1;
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
};

}  // namespace libmdmonitor
