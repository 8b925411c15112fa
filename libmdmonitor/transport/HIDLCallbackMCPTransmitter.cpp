#include "libmdmonitor/transport/HIDLCallbackMCPTransmitter.h"

#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/transport/MCPHandler.h"

namespace libmdmonitor {

using ::android::sp;
using ::android::wp;
using ::android::hardware::hidl_vec;

HIDLCallbackMCPTransmitterRecipient::HIDLCallbackMCPTransmitterRecipient(HIDLCallbackMCPTransmitter* transmitter)
    : m_transmitter(transmitter) {}

HIDLCallbackMCPTransmitterRecipient::~HIDLCallbackMCPTransmitterRecipient() = default;

void HIDLCallbackMCPTransmitterRecipient::serviceDied(uint64_t, const wp<::android::hidl::base::V1_0::IBase>&) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_transmitter != nullptr) m_transmitter->serviceDied();
}

void HIDLCallbackMCPTransmitterRecipient::Detach() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_transmitter = nullptr;
}

HIDLCallbackMCPTransmitter::HIDLCallbackMCPTransmitter(const sp<IMDMonitorClientCallback>& callback)
    : m_callback(callback), m_recipient(new HIDLCallbackMCPTransmitterRecipient(this)) {
    if (m_callback != nullptr) m_callback->linkToDeath(m_recipient, 0);
}

HIDLCallbackMCPTransmitter::~HIDLCallbackMCPTransmitter() {
    // A death notification that comes later must find no transmitter behind the recipient.
    m_recipient->Detach();
    sp<IMDMonitorClientCallback> callback;
    {
        std::lock_guard<std::mutex> lock(m_callbackLock);
        callback = m_callback;
    }
    if (callback != nullptr) callback->unlinkToDeath(m_recipient);
}

bool HIDLCallbackMCPTransmitter::Send(const MCPInfo& request, MCPInfo**, volatile bool* stop) {
    const iovec payload = {request.data, request.length};
    return SendPieces(request.type, &payload, 1, stop);
}

bool HIDLCallbackMCPTransmitter::SendPieces(MCP_TYPE type, const iovec* payload, int count, volatile bool* stop) {
    std::lock_guard<std::mutex> sendLock(m_sendLock);
    m_frameBuffer.Clear();
    MDM_LOGD("Send Trap MCP to client");
    if (!MCPHandler::WriteToBuffer(m_frameBuffer, type, payload, count, stop)) return false;
    size_t length = 0;
    for (int i = 0; i < count; ++i) length += payload[i].iov_len;

    // The client's code runs without the callback lock, holding its own reference: it may call back into the
    // monitor (which may replace or destroy this transmitter), and a death that comes meanwhile only drops
    // the transmitter's reference.
    sp<IMDMonitorClientCallback> callback;
    {
        std::lock_guard<std::mutex> callbackLock(m_callbackLock);
        callback = m_callback;
    }
    if (callback == nullptr) {
        MDM_LOGE("Cannot send Trap MCP to client, because HIDL callback handler is NULL.");
        return false;
    }
    // A dropped message, or one cut short by the stop flag, leaves no whole frame: the client gets nothing
    // rather than a truncated frame, and the message counts as sent.
    if (m_frameBuffer.Size() != MCP_HEADER_LEN + length) return true;

    hidl_vec<uint8_t> frame;
    frame.setToExternal(m_frameBuffer.Front(), m_frameBuffer.Size());
    if (!callback->trapCallback(frame).isOk()) {
        MDM_LOGE("Send Trap MCP to client error.");
        return false;
    }
    MDM_LOGD("Send Trap MCP to client done");
    return true;
}

bool HIDLCallbackMCPTransmitter::CheckValid() {
    std::lock_guard<std::mutex> lock(m_callbackLock);
    return m_callback != nullptr;
}

void HIDLCallbackMCPTransmitter::serviceDied() {
    sp<IMDMonitorClientCallback> dead;
    {
        std::lock_guard<std::mutex> lock(m_callbackLock);
        dead = std::move(m_callback);
        m_callback = nullptr;
    }
    // The last reference may go here, outside the lock.
}

}  // namespace libmdmonitor
