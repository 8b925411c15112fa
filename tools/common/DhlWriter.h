// Writes a recorded DHL log: each frame behind the sync word 0xAC 0xDB 0xCF 0xE5, a header byte, the DHL
// frame type and the 16-bit little-endian payload length, then the payload (1 to 65535 bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class DhlWriter {
public:
    static constexpr size_t kMaxPayload = 0xFFFF;

    DhlWriter() = default;
    ~DhlWriter();
    DhlWriter(const DhlWriter&) = delete;
    DhlWriter& operator=(const DhlWriter&) = delete;

    // False with error() set when the file cannot be created.
    bool Open(const std::string& path);
    // One frame; false for an empty or too long payload or a failed write (error() says which).
    bool WriteFrame(uint8_t frameType, const uint8_t* payload, size_t length);
    // Bytes outside any frame, which a reader skips while it looks for the next sync word (they follow an
    // empty frame header, which a reader drops). They must not hold the sync word themselves.
    bool WriteGarbage(const uint8_t* bytes, size_t length);
    // Flushes and closes; false when the data did not reach the file.
    bool Close();

    uint64_t frames() const { return m_frames; }
    const std::string& error() const { return m_error; }

private:
    bool Put(const uint8_t* bytes, size_t length);

    std::FILE* m_file = nullptr;
    std::string m_path;
    std::string m_error;
    uint64_t m_frames = 0;
};
