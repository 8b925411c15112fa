// MCP framing: a message is the header magic, the type magic, a 32-bit payload length and the payload, all
// little-endian, frames back to back on a stream with no trailer. Readers resynchronise after garbage.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>

#include "libmdmonitor/transport/DataQueue.h"
#include "libmdmonitor/transport/MCPInfo.h"
#include "mdmi_platform/export.h"

namespace libmdmonitor {

class SocketConnection;

constexpr uint32_t HEADER_MAGIC = 0xF4E8CDAE;
// Header magic, type magic and length.
constexpr size_t MCP_HEADER_LEN = 10;

struct MCP_TYPE_MAGIC_ENTRY {
    uint32_t type;
    uint8_t typeMagic[2];
};

class MDMI_EXPORT MCPHandler {
public:
    static const MCP_TYPE_MAGIC_ENTRY m_typeMagicTable[3];

    static bool IsHeaderMagic(const uint8_t* p);
    static bool IsTypeMagic(const uint8_t* p, MCP_TYPE& type);
    static const uint8_t* GetTypeMagic(MCP_TYPE type);
    static bool IsPayloadLenValid(size_t len);

    // A message without payload or with a bad type or length is dropped and reported as written; a raised
    // stop flag ends the write early, also reported as written. False only when a piece failed.
    static bool WriteToConnection(SocketConnection& conn, const MCPInfo& info, volatile bool* stop);
    static bool WriteToBuffer(DataQueue& q, const MCPInfo& info, volatile bool* stop);
    // The same for a message whose payload is given in one or two pieces (a record read in place).
    static bool WriteToConnection(SocketConnection& conn, MCP_TYPE type, const iovec* payload, int count,
                                  volatile bool* stop);
    static bool WriteToBuffer(DataQueue& q, MCP_TYPE type, const iovec* payload, int count, volatile bool* stop);
    // Several messages of one type whose payloads lie back to back in the pieces (the i-th lengths[i] bytes),
    // in one gathered write; done tells how many went out whole (all of them when the result is true).
    static constexpr int kMaxMessagesPerWrite = 64;
    static bool WriteMessagesToConnection(SocketConnection& conn, MCP_TYPE type, const iovec* payload, int count,
                                          const size_t* lengths, int messages, volatile bool* stop, int& done);

    // Consumes bytes up to and including the next valid header and puts its type and length in info.
    static bool SearchHeader(MCPInfo& info, DataQueue& q);
    // Completes one message from the connection's receive queue; info keeps a found header between calls.
    static bool ProcessFromBuffer(SocketConnection& conn, MCPInfo& info, volatile bool* stop);
    // Parses the first message of a self-contained buffer; the payload is copied into info.
    static bool ProcessFromBuffer(const uint8_t* data, size_t len, MCPInfo& info, volatile bool* stop);
};

}  // namespace libmdmonitor
