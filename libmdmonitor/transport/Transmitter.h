// Where a trap sender hands its MCP messages.
#pragma once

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
    // False once the peer is known to be gone.
    virtual bool CheckValid() = 0;
};

}  // namespace libmdmonitor
