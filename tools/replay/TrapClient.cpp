/*
 * Unpacks each message in stages (MCP header, payload length, trap record) and reports it
 * malformed once, at the first stage that fails. A good record yields its drop counts first, then
 * either a pacing mark or a trap for the sink. The highest mark seen is shared under a lock:
 * trapCallback raises it through TakeMark, and WaitForMark sleeps until it is high enough.
 */
#include "tools/replay/TrapClient.h"

#include <chrono>
#include <cstring>

#include "IcdFrame.h"
#include "base/RecordReader.h"
#include "libmdmonitor/transport/MCPHandler.h"
#include "libmdmonitor/transport/TrapPacker.h"

using libmdmonitor::MCPHandler;
using libmdmonitor::MCP_TYPE;
using libmdmonitor::TRAP_TYPE;

namespace {

// The magic starts at byte 0, the type at byte 4 and the 32-bit payload length at byte 6, so the
// payload begins at byte 10.
constexpr size_t kMcpHeaderLength = 10;
constexpr char kMarkMagic[16] = {'m', 'd', 'm', 'i', '-', 'r', 'e', 'p', 'l', 'a', 'y', '-', 'm', 'a', 'r', 'k'};
constexpr size_t kMarkBodyLength = sizeof kMarkMagic + 8;

}  // namespace

std::vector<uint8_t> TrapClient::MarkFrame(uint64_t n) {
    std::vector<uint8_t> body(kMarkMagic, kMarkMagic + sizeof kMarkMagic);
    // Lowest byte first: mark 258 is written as 2, 1 and six zeros.
    for (int i = 0; i < 8; ++i) body.push_back(static_cast<uint8_t>(n >> (8 * i)));
    return MakeIcdFrame(false, 2, 0, kMarkIcdId, 0, 0, body);
}

bool TrapClient::TakeMark(TRAP_TYPE type, const uint8_t* payload, size_t length) {
    if (type != libmdmonitor::TRAP_TYPE_ICD_EVENT) return false;
    IcdFrameView view;
    if (!ParseIcdFrame(payload, length, view) || view.isRecord || view.id != kMarkIcdId ||
        view.bodyLength != kMarkBodyLength || std::memcmp(view.body, kMarkMagic, sizeof kMarkMagic) != 0)
        return false;
    const uint64_t n = RecordReader(view.body, view.bodyLength).u64(sizeof kMarkMagic);
    // The sink is told before the waiter is released, so its OnMark has returned by the time this
    // mark ends a wait.
    m_sink.OnMark(n);
    {
        std::lock_guard<std::mutex> guard(m_markLock);
        if (n > m_lastMark) m_lastMark = n;
    }
    m_markArrived.notify_all();
    return true;
}

bool TrapClient::WaitForMark(uint64_t n, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_markLock);
    // Any mark at or above n will do: once mark 5 is in, a wait for 3 returns at once.
    return m_markArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_lastMark >= n; });
}

::android::hardware::Return<void> TrapClient::trapCallback(const ::android::hardware::hidl_vec<uint8_t>& data) {
    const uint8_t* frame = data.data();
    const size_t size = data.size();
    MCP_TYPE type{};
    if (frame == nullptr || size < kMcpHeaderLength || !MCPHandler::IsHeaderMagic(frame) ||
        !MCPHandler::IsTypeMagic(frame + 4, type) || type != libmdmonitor::MCP_TYPE_TRAP) {
        m_sink.OnMalformed();
        return ::android::hardware::Void();
    }
    const uint32_t length = RecordReader(frame, size).u32(6);
    // The declared length must account for every byte after the header, neither fewer nor more.
    if (!MCPHandler::IsPayloadLenValid(length) || length != size - kMcpHeaderLength) {
        m_sink.OnMalformed();
        return ::android::hardware::Void();
    }
    // Read where it lies: the message outlives this call's use of the record.
    const libmdmonitor::TrapPacker record(libmdmonitor::TrapPacker::kInPlace, frame + kMcpHeaderLength, length);
    if (!record.initialized || record.trapData == nullptr) {
        m_sink.OnMalformed();
        return ::android::hardware::Void();
    }
    // Drops go out ahead of the trap because they happened before this record got through.
    for (size_t t = 0; t < libmdmonitor::TRAP_TYPE_SLOTS; ++t) {
        const uint32_t dropped = record.GetDiscardInfo(static_cast<TRAP_TYPE>(t));
        if (dropped != 0) m_sink.OnDiscarded(static_cast<TRAP_TYPE>(t), dropped);
    }
    if (!TakeMark(record.trapType, record.trapData, record.trapLen))
        m_sink.OnTrap(record.trapType, record.trapData, record.trapLen);
    return ::android::hardware::Void();
}
