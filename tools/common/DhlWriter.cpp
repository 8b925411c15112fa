#include "tools/common/DhlWriter.h"

#include "tools/common/Interrupt.h"

namespace {
constexpr uint8_t kSyncWord[4] = {0xAC, 0xDB, 0xCF, 0xE5};
}

bool DhlWriter::Open(const std::string& path, const std::vector<NamedInput>& inputs) {
    return m_file.Open(path, inputs);
}

bool DhlWriter::Put(const uint8_t* bytes, size_t length) {
    if (InterruptSignal() != 0) {
        m_error = std::string("interrupted by ") + InterruptName(InterruptSignal());
        return false;
    }
    return length == 0 || m_file.Write(bytes, length);
}

bool DhlWriter::WriteFrame(uint8_t frameType, const uint8_t* payload, size_t length) {
    if (payload == nullptr || length == 0 || length > kMaxPayload) {
        m_error = "a DHL frame carries 1 to 65535 bytes, not " + std::to_string(length);
        return false;
    }
    const uint8_t header[4] = {0x00, frameType, static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8)};
    if (!Put(kSyncWord, sizeof kSyncWord) || !Put(header, sizeof header) || !Put(payload, length)) return false;
    ++m_frames;
    return true;
}

bool DhlWriter::WriteGarbage(const uint8_t* bytes, size_t length) {
    // A reader takes the bytes right after a frame for the next frame's header; an empty frame header sends
    // it back to looking for a sync word, so that the bytes after it are skipped as garbage.
    static const uint8_t kEmptyHeader[4] = {0x00, 0x00, 0x00, 0x00};
    return Put(kEmptyHeader, sizeof kEmptyHeader) && Put(bytes, length);
}

bool DhlWriter::Close() {
    if (!m_error.empty()) {
        m_file.Abandon();
        return false;
    }
    return m_file.Commit();
}
