// Where a trap sender hands its MCP messages.
#pragma once

#include <sys/uio.h>

#include <cstdint>

#include "libmdmonitor/transport/MCPInfo.h"
#include "mdmi_platform/export.h"

namespace libmdmonitor {

enum TRANSMITTER_TYPE : int32_t {
    TRANSMITTER_TYPE_SOCKET = 0,
    TRANSMITTER_TYPE_HIDL_CALLBACK = 3,
};

// Walks payload pieces (spans of a ring) one message at a time: each message's bytes as the one or two
// slices of the pieces that hold them.
class MDMI_EXPORT PayloadSlices {
public:
    static constexpr int kMaxSlices = 2;
    PayloadSlices(const iovec* pieces, int count) : m_pieces(pieces), m_count(count) {}
    // The next `length` bytes; gives the number of slices.
    int Next(size_t length, iovec (&out)[kMaxSlices]);

private:
    const iovec* m_pieces;
    int m_count;
    int m_index = 0;
    size_t m_offset = 0;
};

class MDMI_EXPORT Transmitter {
public:
    virtual ~Transmitter();
    // Delivers request; with a non-null response, waits for the peer's answer and hands it over (the caller
    // deletes it). A raised stop flag ends the delivery early and reports success, except when a response
    // was wanted: that fails, as no response came.
    virtual bool Send(const MCPInfo& request, MCPInfo** response, volatile bool* stop) = 0;
    // Delivers one message of `type` without a response, its payload given in pieces (a record read in
    // place): the same frame as Send of the joined pieces. This default joins them; the transmitters of
    // this library write the pieces as they stand.
    virtual bool SendPieces(MCP_TYPE type, const iovec* payload, int count, volatile bool* stop);
    // How many messages one SendMessages takes at most; 1: the transmitter takes one message at a time.
    virtual int MaxMessagesPerSend() const { return 1; }
    // Delivers `messages` messages of `type` whose payloads lie back to back in the pieces, the i-th
    // `lengths[i]` bytes long: the same frames, in order, as one SendPieces each. This default does just
    // that, and stops at the first that fails.
    virtual bool SendMessages(MCP_TYPE type, const iovec* payload, int count, const size_t* lengths, int messages,
                              volatile bool* stop);
    // False once the peer is known to be gone.
    virtual bool CheckValid() = 0;
};

}  // namespace libmdmonitor
