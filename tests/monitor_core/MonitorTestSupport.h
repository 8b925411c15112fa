// Shared pieces of the monitor core tests: a device root under a temporary folder (holding the layout of a
// modem build and, when a test writes one, an EM filter image), frame builders, a log controller that
// records what the core sends, and an in-process HIDL client that records what it receives.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "libmdmonitor/core/LogControlPayloads.h"
#include "libmdmonitor/core/MonitorVocabulary.h"
#include "vendor/korvane/hardware/mdmonitor/1.0/IMDMonitorClientCallback.h"

namespace monitor_test {

using Bytes = std::vector<uint8_t>;

// The device root of every test process (MDMI_SYSROOT), made before the first test runs.
const std::string& SysRoot();
// Writes bytes to a path under the device root, creating folders; returns the full path.
std::string WriteDeviceFile(const std::string& devicePath, const Bytes& bytes);
void RemoveDeviceFile(const std::string& devicePath);
Bytes ReadFile(const std::string& path);

// Messages of the layout fixture.
constexpr unsigned long kEmMsgWithEmId = 106497;     // EM ID 1
constexpr unsigned long kEmMsgWithEmId2 = 106753;    // EM ID 2
constexpr unsigned long kOtaTraceId = 20480;         // ERRC_OTA_MSG_TRACE
constexpr unsigned long kOtaGlobalId = 4100;         // LTE_RRC_DL_DCCH
constexpr size_t kEmFilterImageSize = 2304;
// EM filter layout of the fixture: one-byte switches, SIM s's array at kEmFilterOffsets[s].
constexpr size_t kEmFilterOffsets[4] = {64, 592, 1120, 1648};

// An EM filter image of one checksummed frame covering the whole image, switches all off.
Bytes MakeEmFilterImage();
// Installs or removes the EM filter image the next MonitorCore loads.
void InstallEmFilterImage(const Bytes& image);
void RemoveEmFilterImage();

// Frames as the modem sends them (layout of the fixture).
Bytes PrimitiveFrame(uint32_t msgId, uint8_t simField, size_t len, uint8_t fill);
Bytes IndexTraceFrame(uint32_t traceId, uint64_t globalId, const Bytes& ota);
Bytes TimeInfoFrame(uint32_t rtosTime);
Bytes ICDFrame(uint8_t byte0, uint16_t id, size_t bodyLen);
// One DHL file record: sync word, header, type, length, payload.
Bytes DHLRecord(uint8_t type, const Bytes& payload, uint8_t header = 0);

// The MCP trap message a client receives for one trap without drop counts.
Bytes McpTrapFrame(libmdmonitor::TRAP_TYPE type, const Bytes& payload);

// One command the core sent, with its payload copied out (and what the payload points at).
struct SentCommand {
    libmdmonitor::MDM_LOG_CONTROL_CMD cmd;
    unsigned int version;
    bool hadPayload;
    Bytes payload;     // the fixed-size payload record
    Bytes pointedTo;   // EM image, ICD bitmask, or the batch's IDs as 8-byte values
};

class RecordingController {
public:
    static libmdmonitor::MDM_LOG_CONTROL_RETCODE Entry(libmdmonitor::MDM_LOG_CONTROL_CMD cmd, unsigned int version,
                                                       const void* payload, void* userData);
    void SetAnswer(libmdmonitor::MDM_LOG_CONTROL_CMD cmd, libmdmonitor::MDM_LOG_CONTROL_RETCODE answer);
    void SetRanges(const libmdmonitor::MDM_ICD_RANGE_PAYLOAD& ranges);
    std::vector<SentCommand> Take();
    std::vector<libmdmonitor::MDM_LOG_CONTROL_CMD> TakeCommands();
    // Waits (bounded) until n commands cmd were recorded since the last Take; true when they were.
    bool WaitRecorded(libmdmonitor::MDM_LOG_CONTROL_CMD cmd, size_t n, int timeoutMs);

    // Every call takes up to this long (a different time each) before it is recorded, as a modem that is
    // slow and uneven to answer: commands that overlap may reach it in either order.
    void SetLatency(std::chrono::microseconds latency);

    // The next call with cmd waits inside the controller, before it is recorded, until Release(): the
    // command reaches the modem only then, while the caller's window stays open.
    void HoldNext(libmdmonitor::MDM_LOG_CONTROL_CMD cmd);
    // Waits (bounded) until the held call has arrived.
    bool WaitHeld(int timeoutMs = 5000);
    void Release();

private:
    void PassGate(libmdmonitor::MDM_LOG_CONTROL_CMD cmd);

    std::mutex m_mutex;
    std::condition_variable m_recorded;
    std::vector<SentCommand> m_sent;
    std::map<uint32_t, libmdmonitor::MDM_LOG_CONTROL_RETCODE> m_answers;
    libmdmonitor::MDM_ICD_RANGE_PAYLOAD m_ranges = {};

    std::atomic<long> m_latencyUs{0};
    std::atomic<unsigned> m_latencySeed{1};
    std::mutex m_gateMutex;
    std::condition_variable m_gateCond;
    std::optional<libmdmonitor::MDM_LOG_CONTROL_CMD> m_holdCmd;
    bool m_held = false;
    bool m_released = false;
};

// A client in this process: records each MCP frame handed to its callback; once dead it refuses them.
class RecordingClient : public ::vendor::korvane::hardware::mdmonitor::V1_0::IMDMonitorClientCallback {
public:
    ::android::hardware::Return<void> trapCallback(const ::android::hardware::hidl_vec<uint8_t>& data) override;
    // Waits (bounded) until at least n frames arrived; returns what arrived.
    std::vector<Bytes> WaitFrames(size_t n, int timeoutMs = 3000);
    size_t Count();
    void Die();
    // Runs after each frame is recorded, on the delivering thread, as the client's own code in its callback.
    void OnDelivery(std::function<void()> f);

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::vector<Bytes> m_frames;
    bool m_dead = false;
    std::function<void()> m_onDelivery;
};


}  // namespace monitor_test
