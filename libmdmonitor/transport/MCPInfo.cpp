#include "libmdmonitor/transport/MCPInfo.h"

#include <cstring>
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
    ReleaseData();
    type = newType;
    length = newLength < MCP_MAX_PAYLOAD_LEN ? newLength : MCP_MAX_PAYLOAD_LEN;
    if (newData == nullptr) return;
    if (!copy) {
        data = const_cast<uint8_t*>(newData);
        return;
    }
    if (length == 0) return;
    data = new (std::nothrow) uint8_t[length];
    if (data == nullptr) {
        MDM_LOGE("MCPInfo::SetData: no memory for [%zu] bytes.", length);
        length = 0;
        return;
    }
    std::memcpy(data, newData, length);
    ownsData = true;
}

void MCPInfo::Reset() {
    ReleaseData();
    type = MCP_TYPE_UNDEFINED;
    length = 0;
}

}  // namespace libmdmonitor
