// Frames each MCP message into a buffer and hands the bytes to a client's HIDL callback; forgets the callback
// when the client's process dies.
#pragma once

#include <mutex>

#include "hidl/HidlSupport.h"
#include "libmdmonitor/transport/DataQueue.h"
#include "libmdmonitor/transport/Transmitter.h"
#include "mdmi_platform/export.h"
#include "utils/RefBase.h"
#include "vendor/korvane/hardware/mdmonitor/1.0/IMDMonitorClientCallback.h"

namespace libmdmonitor {

using ::vendor::korvane::hardware::mdmonitor::V1_0::IMDMonitorClientCallback;

class HIDLCallbackMCPTransmitter;

// Passes the client's death on to its transmitter, as long as the transmitter exists.
class MDMI_EXPORT HIDLCallbackMCPTransmitterRecipient : public ::android::hardware::hidl_death_recipient {
public:
    explicit HIDLCallbackMCPTransmitterRecipient(HIDLCallbackMCPTransmitter* transmitter);
    void serviceDied(uint64_t cookie, const ::android::wp<::android::hidl::base::V1_0::IBase>& who) override;
    ~HIDLCallbackMCPTransmitterRecipient() override;

    // Cuts the back pointer; waits for a notification being delivered to it.
    void Detach();

private:
    std::mutex m_lock;
    HIDLCallbackMCPTransmitter* m_transmitter;
};

class MDMI_EXPORT HIDLCallbackMCPTransmitter : public Transmitter {
public:
    explicit HIDLCallbackMCPTransmitter(const ::android::sp<IMDMonitorClientCallback>& callback);
    ~HIDLCallbackMCPTransmitter() override;

    bool Send(const MCPInfo& request, MCPInfo** response, volatile bool* stop) override;
    bool SendPieces(MCP_TYPE type, const iovec* payload, int count, volatile bool* stop) override;
    bool CheckValid() override;
    // The client died: drop its callback.
    void serviceDied();

private:
    ::android::sp<IMDMonitorClientCallback> m_callback;
    std::mutex m_callbackLock;
    ::android::sp<HIDLCallbackMCPTransmitterRecipient> m_recipient;
    DataQueue m_frameBuffer;
    std::mutex m_sendLock;
};

}  // namespace libmdmonitor
