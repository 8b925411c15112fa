// Reads a recorded DHL log file back frame by frame: frames are found by their sync word, garbage between
// them is skipped, and the file may be rewound at its end a given number of times or without end.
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

    static uint8_t GET_DHL_TLV_HEADER_EVENT_FLAG(uint8_t header) { return header & 0x20; }

    // Steps of GetFrame.
    int GetDHLSyncWords();                                                         // 1 found, 0 not yet, -1 error
    int GetDHLTlvFrame(const uint8_t*& payload, uint8_t& frameType, size_t& len);  // 1, 0 malformed, -1 error
    bool ReadByte(uint8_t& b);
    int CheckOut(uint8_t& b);  // 1 byte, 0 end of file, -1 read error

private:
    // Appends the next n bytes of the stream to the frame buffer, which has room for them.
    bool ReadBytes(size_t n);

    int m_fd = -1;
    int autoRewind = 0;
    int m_state = kStateSync;
    std::unique_ptr<uint8_t[]> m_readBuf;
    int m_readLen = 0;
    int m_readPos = 0;
    std::unique_ptr<uint8_t[]> m_frameBuf;
    int m_frameLen = 0;
};

}  // namespace libmdmonitor
