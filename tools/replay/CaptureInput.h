// A capture as the DHL player reads it: a file, standard input ("-"), a pipe or a FIFO (streamed, with no
// size), each of them plain or compressed with gzip (recognised by its first bytes, decompressed with zlib as
// it is read; concatenated members follow one another). A stop asked for by a signal ends a read that waits.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <memory>
#include <string>

#include "libmdmonitor/replay/DHLStreamPlayer.h"

class CaptureInput : public libmdmonitor::DHLStreamSource {
public:
    CaptureInput() = default;
    ~CaptureInput() override;
    CaptureInput(const CaptureInput&) = delete;
    CaptureInput& operator=(const CaptureInput&) = delete;

    // False with a reason naming the path.
    bool Open(const std::string& path, std::string& error);

    ssize_t Read(uint8_t* buffer, size_t n) override;
    // A capture is read once.
    bool Rewind() override { return false; }

    // The path as given, or "standard input".
    const std::string& name() const { return m_name; }
    bool compressed() const { return m_gzip; }
    // The size of the file, 0 when unknown (a stream).
    uint64_t size() const { return m_size; }
    // Bytes of the file taken so far (compressed bytes for a compressed capture).
    uint64_t consumed() const { return m_consumed; }
    // Why the last read failed: "" while none has; interrupted() when a signal stopped it.
    const std::string& error() const { return m_error; }
    bool interrupted() const { return m_interrupted; }

private:
    // Raw bytes of the file into m_raw; false at its end or on a failure (m_error set).
    bool Fill();
    ssize_t Inflate(uint8_t* buffer, size_t n);
    ssize_t Fail(const std::string& why);

    int m_fd = -1;
    bool m_ownFd = false;
    bool m_stream = false;
    std::string m_name;
    uint64_t m_size = 0;
    uint64_t m_consumed = 0;
    std::unique_ptr<uint8_t[]> m_raw;
    size_t m_rawLen = 0, m_rawPos = 0;
    bool m_rawEnd = false;
    bool m_started = false;
    bool m_gzip = false;
    bool m_zInit = false;
    bool m_memberEnded = false;
    z_stream m_z{};
    std::string m_error;
    bool m_interrupted = false;
};
