// Sends MCP frames to a named local server over an abstract-namespace stream socket, reconnecting when the
// socket breaks.
#pragma once

#include <mutex>

#include "libmdmonitor/transport/SocketConnection.h"
#include "libmdmonitor/transport/MCPHandler.h"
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
    int MaxMessagesPerSend() const override { return MCPHandler::kMaxMessagesPerWrite; }
    // In one gathered write; after a failure the rest go one at a time, each with its reconnections.
    bool SendMessages(MCP_TYPE type, const iovec* payload, int count, const size_t* lengths, int messages,
                      volatile bool* stop) override;
    bool CheckValid() override;

private:
    // The write, with up to five reconnections 100 ms apart when it fails.
    bool WriteReconnecting(MCP_TYPE type, const iovec* payload, int count, volatile bool* stop);
    // The reconnections that follow a failed write of the message.
    bool Reconnecting(MCP_TYPE type, const iovec* payload, int count, volatile bool* stop);

    SocketConnection m_connection;
    char m_serverName[SOCKET_NAME_BUFFER_LEN];
    std::mutex m_sendLock;
};

}  // namespace libmdmonitor
