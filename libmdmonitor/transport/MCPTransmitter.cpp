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

bool MCPTransmitter::WriteReconnecting(MCP_TYPE type, const iovec* payload, int count, volatile bool* stop) {
    bool written = MCPHandler::WriteToConnection(m_connection, type, payload, count, stop);
    for (int attempt = 1; !written && attempt <= kReconnectAttempts; ++attempt) {
        usleep(kReconnectDelayUs);
        m_connection.Connect(m_serverName);
        written = MCPHandler::WriteToConnection(m_connection, type, payload, count, stop);
        if (!written) MDM_LOGE("Reconnect to [%s] failed.", m_serverName);
    }
    return written;
}

bool MCPTransmitter::Send(const MCPInfo& request, MCPInfo** response, volatile bool* stop) {
    std::lock_guard<std::mutex> lock(m_sendLock);
    if (response != nullptr) *response = nullptr;

    const iovec payload = {request.data, request.length};
    if (!WriteReconnecting(request.type, &payload, 1, stop)) return false;
    if (response == nullptr) return true;

    MCPInfo* info = new MCPInfo();
    for (int attempt = 0; attempt < kResponseTries; ++attempt) {
        // A shutting-down owner does not wait for an answer.
        if (IsStopRequested(stop)) break;
        if (m_connection.ReadToBuffer() && MCPHandler::ProcessFromBuffer(m_connection, *info, stop)) {
            *response = info;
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
