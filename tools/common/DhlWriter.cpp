#include "tools/common/DhlWriter.h"

#include <cerrno>
#include <cstring>

namespace {
constexpr uint8_t kSyncWord[4] = {0xAC, 0xDB, 0xCF, 0xE5};
}

DhlWriter::~DhlWriter() {
    if (m_file != nullptr) std::fclose(m_file);
}

bool DhlWriter::Open(const std::string& path) {
    m_path = path;
    m_file = std::fopen(path.c_str(), "wb");
    if (m_file == nullptr) {
        m_error = path + ": cannot create the capture: " + std::strerror(errno);
        return false;
    }
    return true;
}

bool DhlWriter::Put(const uint8_t* bytes, size_t length) {
    if (m_file == nullptr) {
        m_error = "the capture is not open";
        return false;
    }
    if (length > 0 && std::fwrite(bytes, 1, length, m_file) != length) {
        m_error = m_path + ": write failed: " + std::strerror(errno);
        return false;
    }
    return true;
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
    if (m_file == nullptr) return m_error.empty();
    const bool flushed = std::fflush(m_file) == 0;
    const int err = errno;
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (!flushed || !closed) {
        m_error = m_path + ": write failed: " + std::strerror(flushed ? errno : err);
        return false;
    }
    return m_error.empty();
}
