/*
 * Delivers MCP frames over one connection to the server named at construction. The sends hold
 * m_sendLock for their whole length, so frames from two threads do not interleave and a response
 * is read by the thread whose request went out. WriteReconnecting and Reconnecting take no lock
 * and count on their caller holding it. A write is first tried on the existing connection; only
 * its failure brings in the reconnections.
 */
#include "libmdmonitor/transport/MCPTransmitter.h"

#include <unistd.h>

#include <cstdio>

#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/transport/MCPHandler.h"
#include "libmdmonitor/transport/StopFlag.h"

namespace libmdmonitor {

namespace {
constexpr int kReconnectAttempts = 5;
constexpr useconds_t kReconnectDelayUs = 100 * 1000;
// Together with the delay below this bounds the sleeping in Send: 1000 tries of 10 ms each, about
// ten seconds, before it gives up on a response.
constexpr int kResponseTries = 1000;
constexpr useconds_t kResponseDelayUs = 10 * 1000;
}  // namespace

MCPTransmitter::MCPTransmitter(const char* serverName) : m_serverName{} {
    if (std::snprintf(m_serverName, sizeof(m_serverName), "%s", serverName ? serverName : "") < 0)
        MDM_LOGE("m_serverName snprintf,error.");
    m_connection.Connect(m_serverName);
}

MCPTransmitter::~MCPTransmitter() = default;

bool MCPTransmitter::SendPieces(MCP_TYPE type, const iovec* payload, int count, volatile bool* stop) {
    std::lock_guard<std::mutex> lock(m_sendLock);
    return WriteReconnecting(type, payload, count, stop);
}

bool MCPTransmitter::SendMessages(MCP_TYPE type, const iovec* payload, int count, const size_t* lengths,
                                  int messages, volatile bool* stop) {
    std::lock_guard<std::mutex> lock(m_sendLock);
    int done = 0;
    if (MCPHandler::WriteMessagesToConnection(m_connection, type, payload, count, lengths, messages, stop, done))
        return true;
    // What did not go out whole goes again one message at a time, with the reconnections a single
    // message gets.
    size_t skip = 0;
    // Payload bytes already delivered. With lengths 10, 20 and 30 and done = 2, skip is 30; over
    // pieces of 25 and 35 bytes the loop drops the first piece, leaves skip at 5 and keeps the
    // last 30 bytes of the second.
    for (int i = 0; i < done; ++i) skip += lengths[i];
    iovec rest[PayloadSlices::kMaxSlices];
    int restCount = 0;
    for (int i = 0; i < count; ++i) {
        // Equality counts as used up, so neither a finished piece nor an empty one gets into rest.
        if (skip >= payload[i].iov_len) {
            skip -= payload[i].iov_len;
            continue;
        }
        rest[restCount++] = {static_cast<uint8_t*>(payload[i].iov_base) + skip, payload[i].iov_len - skip};
        skip = 0;
    }
    PayloadSlices slices(rest, restCount);
    for (int i = done; i < messages; ++i) {
        iovec piece[PayloadSlices::kMaxSlices];
        const int n = slices.Next(lengths[i], piece);
        // The failed one first goes through the reconnections, as if its first write had just failed.
        const bool written = i == done ? Reconnecting(type, piece, n, stop)
                                       : WriteReconnecting(type, piece, n, stop);
        if (!written) return false;
    }
    return true;
}

bool MCPTransmitter::WriteReconnecting(MCP_TYPE type, const iovec* payload, int count, volatile bool* stop) {
    if (MCPHandler::WriteToConnection(m_connection, type, payload, count, stop)) return true;
    return Reconnecting(type, payload, count, stop);
}

bool MCPTransmitter::Reconnecting(MCP_TYPE type, const iovec* payload, int count, volatile bool* stop) {
    bool written = false;
    for (int attempt = 1; !written && attempt <= kReconnectAttempts; ++attempt) {
        // The pause comes before every attempt, the first included, so a message that fails for
        // good costs at least 5 x 100 ms. Each attempt writes the whole message again, because the
        // new stream holds nothing of the broken one.
        usleep(kReconnectDelayUs);
        m_connection.Connect(m_serverName);
        written = MCPHandler::WriteToConnection(m_connection, type, payload, count, stop);
        if (!written) MDM_LOGE("Reconnect to [%s] failed.", m_serverName);
    }
    return written;
}

bool MCPTransmitter::Send(const MCPInfo& request, MCPInfo** response, volatile bool* stop) {
    std::lock_guard<std::mutex> lock(m_sendLock);
    // Cleared before anything can fail, so the caller finds null after every false return.
    if (response != nullptr) *response = nullptr;

    const iovec payload = {request.data, request.length};
    if (!WriteReconnecting(request.type, &payload, 1, stop)) return false;
    if (response == nullptr) return true;

    MCPInfo* info = new MCPInfo();
    for (int attempt = 0; attempt < kResponseTries; ++attempt) {
        // A shutting-down owner does not wait for an answer.
        if (IsStopRequested(stop)) break;
        // The same info serves all tries, so a header found on one try is still there when its
        // payload arrives on a later one.
        if (m_connection.ReadToBuffer() && MCPHandler::ProcessFromBuffer(m_connection, *info, stop)) {
            *response = info;
            // The caller now owns the MCPInfo and has to delete it.
            return true;
        }
        usleep(kResponseDelayUs);
    }
    delete info;
    // A caller that wants a response has not been served by a stopped exchange.
    if (IsStopRequested(stop)) {
        MDM_LOGD("Stop flag is ON.");
        return false;
    }
    MDM_LOGE("MCPTransmitter::Send(): No MCP response. Fail to return.");
    return false;
}

bool MCPTransmitter::CheckValid() { return m_connection.CheckValid(); }

}  // namespace libmdmonitor
