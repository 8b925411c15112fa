#include "libmdmonitor/transport/MCPInfo.h"

#include <cstring>
#include <functional>
#include <new>

#include "libmdmonitor/core/MonitorLog.h"

namespace libmdmonitor {

MCPInfo::~MCPInfo() { ReleaseData(); }

void MCPInfo::ReleaseData() {
    if (ownsData) delete[] data;
    data = nullptr;
    ownsData = false;
}

void MCPInfo::SetData(MCP_TYPE newType, size_t newLength, const uint8_t* newData, bool copy) {
    const size_t cappedLength = newLength < MCP_MAX_PAYLOAD_LEN ? newLength : MCP_MAX_PAYLOAD_LEN;
    // The new bytes may lie in the buffer this record owns: they are copied out before it is released, and
    // borrowing them would leave the record pointing at freed memory, so such a borrow is a copy too.
    const std::less<const uint8_t*> before;
    const bool fromOwnBuffer =
        ownsData && newData != nullptr && !before(newData, data) && before(newData, data + length);
    if (newData == nullptr || (!copy && !fromOwnBuffer) || cappedLength == 0) {
        ReleaseData();
        type = newType;
        length = cappedLength;
        data = const_cast<uint8_t*>(!copy && !fromOwnBuffer ? newData : nullptr);
        return;
    }
    uint8_t* copied = new (std::nothrow) uint8_t[cappedLength];
    if (copied != nullptr) std::memcpy(copied, newData, cappedLength);
    ReleaseData();
    type = newType;
    if (copied == nullptr) {
        MDM_LOGE("MCPInfo::SetData: no memory for [%zu] bytes.", cappedLength);
        length = 0;
        return;
    }
    length = cappedLength;
    data = copied;
    ownsData = true;
}

void MCPInfo::Reset() {
    ReleaseData();
    type = MCP_TYPE_UNDEFINED;
    length = 0;
}

}  // namespace libmdmonitor
