/*
 * Runs a local stream socket without blocking: reads give up after a few tries, writes poll for
 * room. The write path and CheckValid go by connected, which a hard write error, the end of the
 * stream or a bad poll result clears while the descriptor stays open until the next Connect, Reset
 * or destruction. ReadToBuffer gathers incoming bytes in rxQueue, where the MCP reader looks for
 * frames. Nothing here takes a lock.
 */
#include "libmdmonitor/transport/SocketConnection.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/transport/StopFlag.h"

namespace libmdmonitor {

namespace {

constexpr int kReadRetries = 5;
constexpr int kWriteRetryWaitMs = 50;

// The abstract address of a name: a zero byte, then the name's bytes without terminator.
socklen_t MakeAbstractAddress(const char* name, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    size_t n = std::strlen(name);
    if (n > SOCKET_MAX_ABSTRACT_NAME) n = SOCKET_MAX_ABSTRACT_NAME;
    std::memcpy(addr.sun_path + 1, name, n);
    // The length is part of an abstract name, since zero bytes count in it. For "abc" it is the
    // path's offset plus 1 plus 3; passing the size of the whole structure would address a
    // different, zero-padded name.
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
}

}  // namespace

SocketConnection::SocketConnection() : connected(false), fd(-1), m_addr{} {}

// The object closes fdIn in the end. The descriptor should be non-blocking like those Connect
// opens: Read and WritePieces rely on EAGAIN and would otherwise sleep in the kernel, where the
// stop flag is not looked at.
SocketConnection::SocketConnection(int fdIn, const char* addr) : connected(true), fd(fdIn), m_addr{} {
    if (addr != nullptr && std::snprintf(m_addr, sizeof(m_addr), "%s", addr) < 0)
        MDM_LOGE("SocketConnection snprintf,erno=%d.", errno);
}

SocketConnection::~SocketConnection() {
    MDM_LOGD("~SocketConnection fd = [%d]", fd);
    Reset();
}

void SocketConnection::CloseFd() {
    if (fd >= 0) close(fd);
    // Forgetting the number keeps a second call from closing an unrelated descriptor that has
    // since been given the same one.
    fd = -1;
}

void SocketConnection::SetAddr(const char* addr) {
    if (addr != nullptr && std::snprintf(m_addr, sizeof(m_addr), "%s", addr) < 0)
        MDM_LOGE("SetAddr snprintf,erno=%d.", errno);
}

bool SocketConnection::Connect(const void* serverName) {
    MDM_LOGD("SocketConnection::Connect");
    if (serverName == nullptr) {
        MDM_LOGE("Input arg is NULL");
        return false;
    }
    // The old connection goes before the new one is tried, so a failed Connect leaves no
    // descriptor, an empty m_addr and connected false. serverName must not point into m_addr,
    // which is emptied before the name is copied.
    CloseFd();
    m_addr[0] = '\0';
    connected = false;

    char name[SOCKET_NAME_BUFFER_LEN];
    if (std::snprintf(name, sizeof(name), "%s", static_cast<const char*>(serverName)) < 0) {
        MDM_LOGE("szServerName snprintf,erno=%d.", errno);
        name[0] = '\0';
    }
    sockaddr_un addr;
    const socklen_t addrLen = MakeAbstractAddress(name, addr);

    // Being non-blocking already, connect fails at once instead of waiting when the server's
    // backlog is full. Close-on-exec keeps the socket out of programs this process starts.
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) {
        MDM_LOGE("Failed to establish domain socket.");
        MDM_LOGE("SocketConnection::Init failed.");
        return false;
    }
    if (connect(s, reinterpret_cast<const sockaddr*>(&addr), addrLen) != 0) {
        MDM_LOGE("Failed to connect to [%s], err = [%s]", name, strerror(errno));
        close(s);
        MDM_LOGE("SocketConnection::Init failed.");
        return false;
    }
    // Stored only after connect succeeded; until then the error path closes s itself.
    fd = s;
    if (std::snprintf(m_addr, sizeof(m_addr), "%s", name) < 0) MDM_LOGE("m_addr snprintf,erno=%d.", errno);
    connected = true;
    MDM_LOGD("SocketConnection::Init done!");
    return true;
}

void SocketConnection::Reset() {
    CloseFd();
    connected = false;
    m_addr[0] = '\0';
}

ssize_t SocketConnection::Read(uint8_t* buf, size_t size) {
    MDM_LOGD("SocketConnection::Read");
    if (buf == nullptr || size == 0) {
        MDM_LOGE("Bad parameters. buffer = [%p], bufferSize = [%zu]", static_cast<void*>(buf), size);
        return -2;
    }
    ssize_t n = recv(fd, buf, size, 0);
    // Up to six recv calls in all, with no pause between them; waiting for data is left to the
    // caller.
    for (int retry = 0; n < 0 && (errno == EAGAIN || errno == EINTR) && retry < kReadRetries; ++retry)
        n = recv(fd, buf, size, 0);
    if (n < 0) {
        // Saved before the log calls, which may change errno.
        const int err = errno;
        if (err == EAGAIN || err == EINTR) {
            MDM_LOGD("No data to read from fd: [%d], retry [%d] times when err = [%s](%d)", fd, kReadRetries,
                     strerror(err), err);
            return 0;
        }
        MDM_LOGE("Failed to read from fd: [%d], err = [%s](%d)", fd, strerror(err), err);
        return -1;
    }
    if (n == 0) {
        // recv's 0 means the peer has closed its end. It becomes -1 here because 0 tells the
        // caller that nothing is waiting yet.
        MDM_LOGD("Socket is closed. fd: [%d]", fd);
        connected = false;
        return -1;
    }
    MDM_LOGD("SocketConnection::Read done! read [%zd] bytes.", n);
    return n;
}

bool SocketConnection::Write(const uint8_t* data, size_t len, const volatile bool* stop) {
    if (data == nullptr) {
        MDM_LOGD("SocketConnection::Write to fd: [%d] size=[%zu]", fd, len);
        return false;
    }
    // The cast only satisfies iovec's type; sendmsg does not modify the bytes.
    const iovec piece = {const_cast<uint8_t*>(data), len};
    size_t written = 0;
    return WritePieces(&piece, 1, stop, written);
}

bool SocketConnection::WritePieces(const iovec* pieces, int count, const volatile bool* stop, size_t& written) {
    written = 0;
    if (pieces == nullptr || count < 0 || count > kMaxWritePieces) return false;
    // A working copy, because the loop moves the bases and lengths forward as bytes go out; the
    // caller's array stays as it was and can be used for another attempt.
    iovec left[kMaxWritePieces];
    size_t len = 0;
    for (int i = 0; i < count; ++i) {
        left[i] = pieces[i];
        len += pieces[i].iov_len;
    }
    MDM_LOGD("SocketConnection::Write to fd: [%d] size=[%zu]", fd, len);
    // Tested before connected, so an empty run succeeds even on a dead connection.
    if (len == 0) return true;
    if (!connected) return false;
    // A stop that cuts a frame leaves the peer's stream in the middle of it: closing the connection makes
    // the peer see the end of the stream instead of the next frame glued to the cut one, and the next
    // write goes out on a fresh connection.
    auto stopped = [&]() {
        // With nothing of this run written the peer has seen no cut frame, and the connection is
        // kept.
        if (written > 0) Reset();
        return true;
    };
    // Waits up to the retry interval, but no longer than until the peer has made room. A full socket that
    // the peer drains within the interval is ordinary flow control, not worth an error line.
    auto waitForRoom = [&](int err) {
        pollfd p = {fd, POLLOUT, 0};
        // The outcome is only logged: after room, a timeout or an error the loop simply tries
        // again. The 50 ms limit also bounds how long a raised stop flag goes unnoticed here.
        if (poll(&p, 1, kWriteRetryWaitMs) <= 0) MDM_LOGE("write to fd failed: [%d], err = [%s]", fd, strerror(err));
    };
    int first = 0;
    // The number of waits is not limited; the loop ends when everything is out, on a stop, or on a
    // hard error.
    while (written < len) {
        if (IsStopRequested(stop)) return stopped();
        msghdr msg = {};
        msg.msg_iov = left + first;
        msg.msg_iovlen = static_cast<size_t>(count - first);
        // A peer that went away must cost an error result, not the process (SIGPIPE).
        const ssize_t n = sendmsg(fd, &msg, MSG_NOSIGNAL);
        if (n >= 0) {
            written += static_cast<size_t>(n);
            // Say the pieces hold 10 and 100 bytes and 30 went out: the first is passed over,
            // consumed drops to 20, and the second continues at its byte 20 with 80 left. Empty
            // pieces are passed over the same way.
            size_t consumed = static_cast<size_t>(n);
            while (first < count && consumed >= left[first].iov_len) consumed -= left[first++].iov_len;
            // After the last byte first equals count, and left[first] would lie outside the pieces
            // in use.
            if (first < count) {
                left[first].iov_base = static_cast<uint8_t*>(left[first].iov_base) + consumed;
                left[first].iov_len -= consumed;
            }
            // A short write means the socket's buffer is full (a signal aside): the next write would only
            // fail with EAGAIN, so wait for room straight away.
            if (written < len) {
                if (IsStopRequested(stop)) return stopped();
                waitForRoom(EAGAIN);
            }
            continue;
        }
        const int err = errno;
        if (err == EAGAIN || err == EINTR) {
            if (IsStopRequested(stop)) return stopped();
            waitForRoom(err);
            continue;
        }
        MDM_LOGE("Failed to write to fd: [%d], err = [%s](%d)", fd, strerror(err), err);
        // Later writes now fail at once, until Connect opens a new socket.
        connected = false;
        return false;
    }
    MDM_LOGD("SocketConnection::Send to fd: [%d] size=[%zu] successfully.", fd, len);
    return true;
}

bool SocketConnection::CheckValid() {
    if (!connected) {
        MDM_LOGE("socket invalid. fd = %d, err = %s", fd, strerror(errno));
        return false;
    }
    // A zero timeout makes this a snapshot that never waits. A result of 0 means neither data to
    // read nor room to write, which a live but busy connection can show.
    pollfd p = {fd, POLLIN | POLLOUT, 0};
    const int rc = poll(&p, 1, 0);
    if (rc == 0) return true;
    if (rc < 0) {
        const int err = errno;
        if (err == EINTR || err == EAGAIN) return true;
        MDM_LOGE("poll error, fd = %d, err = %s", fd, strerror(err));
        connected = false;
        return false;
    }
    // poll reports these three without being asked for them, so they need no place in events.
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
        MDM_LOGE("socket invalid! revents = 0x%x", static_cast<unsigned>(p.revents));
        connected = false;
        return false;
    }
    return true;
}

bool SocketConnection::ReadToBuffer() {
    MDM_LOGD("BufferedConnection::ReadToBuffer. There're [%zu] bytes of data in dataQ.", rxQueue.Size());
    const ssize_t n = Read(rxQueue.SpaceStart(), rxQueue.SpaceSize());
    if (n < 0) {
        MDM_LOGD("Failed to read from connection");
        return false;
    }
    // n may be 0, so true means that the connection still works, not that new bytes arrived.
    rxQueue.IncSize(static_cast<size_t>(n));
    MDM_LOGD("BufferedConnection::ReadToBuffer done! read [%zd] bytes.", n);
    return true;
}

}  // namespace libmdmonitor
