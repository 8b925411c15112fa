#include "tools/replay/MonitorReplay.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "libmdmonitor/decoder/FrameInfo.h"
#include "libmdmonitor/replay/DHLStreamPlayer.h"

using namespace libmdmonitor;

namespace {

constexpr const char* kServerName = "mdmi-replay";
constexpr int kMarkTimeoutMs = 30000;
// Bytes a trap raw record adds to a frame: its part header and room for a full discard part.
constexpr size_t kRecordOverhead = 64;

// The capture stands in for the modem, which already logged what it logged: every command succeeds.
MDM_LOG_CONTROL_RETCODE AcceptEveryCommand(MDM_LOG_CONTROL_CMD, unsigned int, const void*, void*) {
    return MDM_LOG_CTRL_RET_OK;
}

}  // namespace

MonitorReplay::MonitorReplay(const android::sp<TrapClient>& client, FrameDecoder& decoder)
    : m_decoder(decoder), m_client(client) {
    m_core.RegisterLogController(AcceptEveryCommand, 1, nullptr);
}

MonitorReplay::~MonitorReplay() { Stop(); }

bool MonitorReplay::Start(const ReplayWanted& wanted, std::vector<std::string>& notes, std::string& error) {
    m_session = m_core.onCreateSession(kServerName);
    if (m_session == 0) {
        error = "the monitor created no session";
        return false;
    }
    auto subscribe = [&](TRAP_TYPE type, const std::vector<unsigned long>& ids, const char* what) {
        // One by one, so that an ID the monitor does not know leaves the others subscribed.
        for (unsigned long id : ids) {
            const MONITOR_RETCODE rc = m_core.onSubscribeTrap(0, m_session, type, id, false);
            if (rc == MONITOR_RET_NO_SUCH_ID) {
                char text[96];
                std::snprintf(text, sizeof text, "the monitor takes no subscription for %s 0x%lx", what, id);
                notes.push_back(text);
            } else if (rc != MONITOR_RET_SUCCESS) {
                error = std::string("the monitor refused the ") + what + " subscriptions (" +
                        std::to_string(static_cast<int>(rc)) + ")";
                return false;
            }
        }
        return true;
    };
    std::vector<unsigned long> events = wanted.icdEvents;
    events.push_back(TrapClient::kMarkIcdId);
    if (!subscribe(TRAP_TYPE_ICD_RECORD, wanted.icdRecords, "ICD record") ||
        !subscribe(TRAP_TYPE_ICD_EVENT, events, "ICD event") || !subscribe(TRAP_TYPE_EM, wanted.emMessages, "EM"))
        return false;
    // EM messages take their time from the time-information frame ahead of them.
    if (!wanted.emMessages.empty() && !subscribe(TRAP_TYPE_PSTIME, {0}, "time")) return false;
    if (m_core.onSetTrapReceiver(0, m_session, kServerName) != MONITOR_RET_SUCCESS ||
        m_core.onSetHIDLTrapCallback(kServerName, android::sp<IMDMonitorClientCallback>(m_client)) !=
            MONITOR_RET_SUCCESS) {
        error = "the monitor did not take the trap receiver";
        return false;
    }
    const MONITOR_RETCODE rc = m_core.onEnableTrap(0, m_session);
    MONITOR_SESSION_STATUS status;
    if (m_core.onGetSession(0, m_session, status) != MONITOR_RET_SUCCESS || !status.enabled) {
        error = "the monitor did not enable the session (" + std::to_string(static_cast<int>(rc)) + ")";
        return false;
    }
    return true;
}

bool MonitorReplay::Feed(const uint8_t* frame, size_t length, uint8_t type) {
    return m_core.onRecvData(type, frame, length, true);
}

bool MonitorReplay::SendMark(std::string& error) {
    const std::vector<uint8_t> mark = TrapClient::MarkFrame(++m_marks);
    if (m_offsets != nullptr) m_offsets->Marked(m_marks);
    if (!Feed(mark.data(), mark.size(), DHL_ICD_TUNNELING)) {
        error = "the monitor refused a pacing mark";
        return false;
    }
    return true;
}

bool MonitorReplay::WaitMark(uint64_t n, std::string& error) {
    while (!m_client->WaitForMark(n, kMarkTimeoutMs)) {
        MONITOR_SESSION_STATUS status;
        if (m_core.onGetSession(0, m_session, status) != MONITOR_RET_SUCCESS || !status.enabled) {
            error = "the monitor stopped delivering traps";
            return false;
        }
    }
    return true;
}

void MonitorReplay::Count(const uint8_t* frame, size_t length, uint8_t type, FeedCounts& counts) {
    ++counts.frames;
    switch (type) {
        case DHL_PRIMITIVE: ++counts.byType[0]; break;
        case DHL_INDEX_TRACE: ++counts.byType[1]; break;
        case DHL_TIME_INFO: ++counts.byType[2]; break;
        case DHL_ICD_TUNNELING: ++counts.byType[3]; break;
        default: ++counts.otherType; break;
    }
    if (!Feed(frame, length, type)) {
        ++counts.refused;
        if (type == DHL_INDEX_TRACE) ++counts.unreadTrace;
        return;
    }
    // The monitor takes any message ID of a primitive frame, and a session gets only the IDs it subscribed
    // to, which come from the layout: a frame whose ID the layout has no message for reaches nobody.
    uint64_t id = 0;
    if (type == DHL_PRIMITIVE && m_decoder.GetMsgID(frame, length, id) && m_decoder.GetMsgString(TRAP_TYPE_EM, id) == nullptr)
        ++counts.unknownMessage;
}

bool MonitorReplay::Play(CaptureInput& input, FeedCounts& counts, CaptureReport& report,
                         const std::function<void(const PlayProgress&)>& progress, const std::function<bool()>& stop,
                         std::string& error) {
    DHLStreamPlayer player;
    if (!player.OpenStream(&input, 0)) {
        error = input.name() + ": cannot read the capture";
        return false;
    }
    report.name = input.name();
    size_t window = 0;
    auto lastProgress = std::chrono::steady_clock::now();
    auto position = [&] { return input.compressed() ? input.consumed() : player.Offset(); };
    bool ok = true, stopped = false;
    uint8_t type = 0;
    size_t length = 0;
    for (;;) {
        if (stop && stop()) {
            stopped = true;
            break;
        }
        const uint8_t* frame = player.GetFrame(type, length);
        if (frame == nullptr) break;
        ++report.frames;
        // A time frame reaches the session only ahead of the next message it takes, so it is no frame of
        // the order the others keep; its trap makes no KPI and needs no offset.
        if (m_offsets != nullptr && type != DHL_TIME_INFO)
            m_offsets->Fed(m_captureStart + player.FrameOffset(), frame, length);
        Count(frame, length, type, counts);
        window += length + kRecordOverhead;
        if (window >= kWindowBytes) {
            window = 0;
            if (!SendMark(error) || !WaitMark(m_marks - 1, error)) {
                ok = false;
                break;
            }
        }
        if (progress && (report.frames & 0xFF) == 0) {
            const auto now = std::chrono::steady_clock::now();
            if (now - lastProgress >= std::chrono::milliseconds(250)) {
                lastProgress = now;
                progress(PlayProgress{counts, position()});
            }
        }
    }
    report.bytes = player.Offset();
    m_captureStart += report.bytes;
    report.compressed = input.compressed();
    report.damage = player.Damage();
    // The player ends the same way at the end of the file and on a read error; a read that a signal stopped
    // is a stop.
    if (ok && !stopped && player.ReadFailed()) {
        if (input.interrupted()) {
            stopped = true;
        } else {
            error = input.name() + ": read error: " + (input.error().empty() ? "the reading stopped before the end" : input.error());
            ok = false;
        }
    }
    report.complete = ok && !stopped;
    player.CloseFile();
    if (ok) ok = SendMark(error) && WaitMark(m_marks, error);
    if (progress) progress(PlayProgress{counts, position()});
    return ok;
}

void MonitorReplay::Stop() {
    if (m_session == 0) return;
    m_core.onDisableTrap(0, m_session);
    m_core.onCloseSession(0, m_session);
    m_session = 0;
}
