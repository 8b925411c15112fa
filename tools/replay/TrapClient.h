// The in-process monitor client of a replay: its HIDL callback receives one MCP trap message per call from
// the session's trap sender thread, takes the trap raw record out of it and hands the trap and the drop
// counts on. Pacing marks (ICD events the replay injects behind the capture's frames) are taken out here:
// a mark that arrives says every frame fed before it has been delivered.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "libmdmonitor/core/MonitorVocabulary.h"
#include "vendor/korvane/hardware/mdmonitor/1.0/IMDMonitorClientCallback.h"

class TrapSink {
public:
    virtual ~TrapSink() = default;
    // One trap: its type and payload (the frame the monitor received), in the order the sender sent them.
    virtual void OnTrap(libmdmonitor::TRAP_TYPE type, const uint8_t* payload, size_t length) = 0;
    // Traps of a type the sender dropped since the last record that got through.
    virtual void OnDiscarded(libmdmonitor::TRAP_TYPE type, uint32_t count) = 0;
    // A message that is no MCP trap message or whose record does not parse.
    virtual void OnMalformed() = 0;
    // Pacing mark n came through, behind the traps of every frame fed before it.
    virtual void OnMark(uint64_t n) { (void)n; }
};

class TrapClient : public ::vendor::korvane::hardware::mdmonitor::V1_0::IMDMonitorClientCallback {
public:
    // The ICD event ID of the pacing marks, in the LTE block so that the monitor takes the subscription.
    static constexpr uint16_t kMarkIcdId = 0x7FFF;

    explicit TrapClient(TrapSink& sink) : m_sink(sink) {}

    ::android::hardware::Return<void> trapCallback(const ::android::hardware::hidl_vec<uint8_t>& data) override;

    // The DHL ICD tunneling frame of mark number n.
    static std::vector<uint8_t> MarkFrame(uint64_t n);
    // Waits until mark n has arrived; false when it has not within the timeout.
    bool WaitForMark(uint64_t n, int timeoutMs);

private:
    bool TakeMark(libmdmonitor::TRAP_TYPE type, const uint8_t* payload, size_t length);

    TrapSink& m_sink;
    std::mutex m_markLock;
    std::condition_variable m_markArrived;
    uint64_t m_lastMark = 0;
};
