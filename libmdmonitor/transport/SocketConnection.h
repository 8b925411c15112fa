// Client end of a local stream connection to a server named in the Linux abstract socket namespace, with
// the receive queue the MCP reader works on.
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>

#include "libmdmonitor/transport/DataQueue.h"
#include "mdmi_platform/export.h"

namespace libmdmonitor {

// Longest server name an abstract address holds (the path minus its leading zero byte).
constexpr size_t SOCKET_MAX_ABSTRACT_NAME = 107;
constexpr size_t SOCKET_NAME_BUFFER_LEN = 128;

class MDMI_EXPORT SocketConnection {
public:
    SocketConnection();
    // Adopts an open descriptor as a live connection.
    SocketConnection(int fd, const char* addr);
    virtual ~SocketConnection();

    SocketConnection(const SocketConnection&) = delete;
    SocketConnection& operator=(const SocketConnection&) = delete;

    void SetAddr(const char* addr);
    // serverName is a NUL-terminated name; longer than 107 bytes it is cut.
    bool Connect(const void* serverName);
    void Reset();
    // Bytes read, 0 when nothing is waiting, -1 on error or end of stream, -2 for bad arguments.
    ssize_t Read(uint8_t* buf, size_t size);
    // Writes all bytes; a raised stop flag ends it early and reports success. A stop after part of the
    // bytes went out resets the connection, so that the peer never sees a cut run followed by more bytes.
    bool Write(const uint8_t* data, size_t len, const volatile bool* stop);
    // Writes the pieces back to back as one run of bytes, with as few system calls as the socket allows
    // (at most kMaxWritePieces pieces). written tells how far it got, also when it fails.
    static constexpr int kMaxWritePieces = 200;
    bool WritePieces(const iovec* pieces, int count, const volatile bool* stop, size_t& written);
    bool CheckValid();
    // Appends what the socket holds to rxQueue.
    virtual bool ReadToBuffer();

    bool connected;
    int fd;
    char m_addr[SOCKET_NAME_BUFFER_LEN];
    DataQueue rxQueue;

private:
    void CloseFd();
};

}  // namespace libmdmonitor
