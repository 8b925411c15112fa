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
    // False once the peer is known to be gone.
    virtual bool CheckValid() = 0;
};

}  // namespace libmdmonitor
