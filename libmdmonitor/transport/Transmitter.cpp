#include "libmdmonitor/transport/Transmitter.h"

#include <vector>

namespace libmdmonitor {

Transmitter::~Transmitter() = default;

bool Transmitter::SendPieces(MCP_TYPE type, const iovec* payload, int count, volatile bool* stop) {
    std::vector<uint8_t> joined;
    for (int i = 0; i < count; ++i) {
        const uint8_t* p = static_cast<const uint8_t*>(payload[i].iov_base);
        joined.insert(joined.end(), p, p + payload[i].iov_len);
    }
    MCPInfo info;
    info.SetData(type, joined.size(), joined.empty() ? nullptr : joined.data(), false);
    return Send(info, nullptr, stop);
}

}  // namespace libmdmonitor
