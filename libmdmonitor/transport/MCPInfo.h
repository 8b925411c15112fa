// One MCP message: its type and payload, owned or borrowed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mdmi_platform/export.h"

namespace libmdmonitor {

enum MCP_TYPE : uint32_t {
    MCP_TYPE_UNDEFINED = 0,
    MCP_TYPE_REQUEST = 1,   // framed and accepted; this system produces none
    MCP_TYPE_RESPONSE = 2,  // framed and accepted; this system produces none
    MCP_TYPE_TRAP = 3,      // one trap raw record per payload
};

// Largest payload one frame carries.
constexpr size_t MCP_MAX_PAYLOAD_LEN = 0x20000;

class MDMI_EXPORT MCPInfo {
public:
    MCPInfo() = default;
    virtual ~MCPInfo();

    MCPInfo(const MCPInfo&) = delete;
    MCPInfo& operator=(const MCPInfo&) = delete;

    // Replaces the content. The length is capped at MCP_MAX_PAYLOAD_LEN; with copy the bytes are duplicated
    // and owned, without it the record points at the caller's bytes, which must outlive its use. Null data
    // leaves only a header (type and length) whose payload is still to come. The bytes may be the record's
    // own payload (or part of it).
    void SetData(MCP_TYPE type, size_t length, const uint8_t* data, bool copy);
    void Reset();

    MCP_TYPE type = MCP_TYPE_UNDEFINED;
    size_t length = 0;
    uint8_t* data = nullptr;
    bool ownsData = false;

private:
    void ReleaseData();
};

}  // namespace libmdmonitor
