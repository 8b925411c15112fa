// Writes a recorded DHL log: each frame behind the sync word 0xAC 0xDB 0xCF 0xE5, a header byte, the DHL
// frame type and the 16-bit little-endian payload length, then the payload (1 to 65535 bytes). The file is
// an OutputFile: complete or not there at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/OutputFile.h"

class DhlWriter {
public:
    static constexpr size_t kMaxPayload = 0xFFFF;

    // False with error() set when the file cannot be created or is one of the inputs.
    bool Open(const std::string& path, const std::vector<NamedInput>& inputs = {});
    // One frame; false for an empty or too long payload, a failed write, or a stop asked for by a signal
    // (error() says which).
    bool WriteFrame(uint8_t frameType, const uint8_t* payload, size_t length);
    // Bytes outside any frame, which a reader skips while it looks for the next sync word (they follow an
    // empty frame header, which a reader drops). They must not hold the sync word themselves.
    bool WriteGarbage(const uint8_t* bytes, size_t length);
    // Writes what is left and puts the file in place; false when the data did not get there. Without it, the
    // file is dropped when the writer goes.
    bool Close();

    uint64_t frames() const { return m_frames; }
    const std::string& error() const { return m_error.empty() ? m_file.error() : m_error; }

private:
    bool Put(const uint8_t* bytes, size_t length);

    OutputFile m_file;
    std::string m_error;
    uint64_t m_frames = 0;
};
