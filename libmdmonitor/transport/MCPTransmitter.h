// Sends MCP frames to a named local server over an abstract-namespace stream socket, reconnecting when the
// socket breaks.
#pragma once

#include <mutex>

#include "libmdmonitor/transport/SocketConnection.h"
#include "libmdmonitor/transport/Transmitter.h"
#include "mdmi_platform/export.h"

namespace libmdmonitor {

class MDMI_EXPORT MCPTransmitter : public Transmitter {
public:
    // Connects at once; a failed first attempt is retried by Send.
    explicit MCPTransmitter(const char* serverName);
    ~MCPTransmitter() override;

    bool Send(const MCPInfo& request, MCPInfo** response, volatile bool* stop) override;
    bool SendPieces(MCP_TYPE type, const iovec* payload, int count, volatile bool* stop) override;
    bool CheckValid() override;

private:
    // The write, with up to five reconnections 100 ms apart when it fails.
    bool WriteReconnecting(MCP_TYPE type, const iovec* payload, int count, volatile bool* stop);

    SocketConnection m_connection;
    char m_serverName[SOCKET_NAME_BUFFER_LEN];
    std::mutex m_sendLock;
};

}  // namespace libmdmonitor
