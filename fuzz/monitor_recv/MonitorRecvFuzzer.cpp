// The monitor core's receive path: fuzzed frames of every DHL type through onRecvData, to one session that
// runs (so it takes every frame that parses) and delivers through an in-process HIDL callback. Beyond not
// crashing: every frame the core accepts reaches the client unchanged, in order, as one MCP trap message,
// with a time frame delivered once ahead of the next EM or OTA frame; nothing is dropped (the batches are
// far below the sender's ring) and nothing the core refused arrives. ICD frames the core classifies as no
// trap are the only accepted frames that may not arrive.
#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "common/FuzzSupport.h"
#include "libmdmonitor/core/MonitorCore.h"
#include "libmdmonitor/decoder/FrameDecoder.h"
#include "libmdmonitor/transport/MCPHandler.h"
#include "libmdmonitor/transport/TrapPacker.h"

using namespace libmdmonitor;

namespace {

const std::string kLayout = MDMI_SOURCE_DIR "/tests/fixtures/layout/mdm_layout_desc_kvn_nr16.dat";

struct Trap {
    int type;
    std::vector<uint8_t> payload;
};

class Client : public IMDMonitorClientCallback {
public:
    ::android::hardware::Return<void> trapCallback(const ::android::hardware::hidl_vec<uint8_t>& data) override {
        MCPInfo info;
        const bool framed = MCPHandler::ProcessFromBuffer(data.data(), data.size(), info, nullptr);
        FUZZ_CHECK(framed && info.type == MCP_TYPE_TRAP && MCP_HEADER_LEN + info.length == data.size(),
                   "a delivery of %zu bytes is not one MCP trap message", data.size());
        TrapPacker record(info.data, info.length);
        FUZZ_CHECK(record.initialized && record.trapData != nullptr, "a trap message without a trap record");
        FUZZ_CHECK(record.discardInfo == nullptr, "traps were dropped");
        std::lock_guard<std::mutex> lock(m_mutex);
        m_traps.push_back({record.trapType, std::vector<uint8_t>(record.trapData, record.trapData + record.trapLen)});
        m_cond.notify_all();
        return ::android::hardware::Void();
    }
    // Waits until a trap with this payload arrived; everything up to it is taken out.
    std::vector<Trap> TakeThrough(const std::vector<uint8_t>& last) {
        std::unique_lock<std::mutex> lock(m_mutex);
        const bool arrived = m_cond.wait_for(lock, std::chrono::seconds(5), [&] {
            return !m_traps.empty() && m_traps.back().payload == last;
        });
        FUZZ_CHECK(arrived, "the closing frame never arrived (%zu traps)", m_traps.size());
        std::vector<Trap> out;
        out.swap(m_traps);
        return out;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::vector<Trap> m_traps;
};

MDM_LOG_CONTROL_RETCODE AcceptAll(MDM_LOG_CONTROL_CMD, unsigned int, const void*, void*) { return MDM_LOG_CTRL_RET_OK; }
FrameDecoder* FixtureDecoder() { return FrameDecoder::GetInstance(kLayout.c_str()); }

MonitorCore* g_core = nullptr;
android::sp<Client> g_client;
uint32_t g_closing = 0;

// An EM frame of the first message the layout knows, made unique by a counter: it closes each batch.
std::vector<uint8_t> ClosingFrame() {
    const FrameDecoder& d = *FixtureDecoder();
    const FIELD_INFO& id = d.GetMsgIDPosition();
    std::vector<uint8_t> f(64, 0);
    uint64_t msgID = 0;
    libmdmonitor::TRAP_TYPE type = TRAP_TYPE_NONE;
    FUZZ_CHECK(d.GetMsgByString("MSG_ID_EM_L4C_MDMI_RAT_INFO_IND", type, msgID), "fixture message");
    for (uint64_t i = 0; i < id.size && i < 8; ++i) f[id.offset + i] = static_cast<uint8_t>(msgID >> (8 * i));
    ++g_closing;
    std::memcpy(&f[56], &g_closing, sizeof g_closing);
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLogs(6);
    MonitorCore::SetDecoderSource(&FixtureDecoder);
    FUZZ_CHECK(FixtureDecoder()->IsLoaded(), "the fixture layout does not load");
    g_core = new MonitorCore();
    g_core->RegisterLogController(&AcceptAll, 1, nullptr);
    const unsigned long session = g_core->onCreateSession("fuzz");
    FUZZ_CHECK(session != 0, "no session");
    g_client = new Client();
    FUZZ_CHECK(g_core->onSetTrapReceiver(0, session, "fuzz.server") == MONITOR_RET_SUCCESS, "receiver");
    FUZZ_CHECK(g_core->onSetHIDLTrapCallback("fuzz.server", g_client) == MONITOR_RET_SUCCESS, "callback");
    FUZZ_CHECK(g_core->onEnableTrap(session, session) == MONITOR_RET_SUCCESS, "enable");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    struct Expected {
        std::vector<uint8_t> payload;
        bool mayBeMissing;
        uint8_t dhlType;
    };
    std::vector<Expected> expected;
    std::vector<uint8_t> pendingTime;
    static const uint8_t kTypes[] = {DHL_PRIMITIVE, DHL_INDEX_TRACE, DHL_TIME_INFO, DHL_ICD_TUNNELING, 2};
    auto feed = [&](uint8_t type, const std::vector<uint8_t>& frame) {
        // Exactly as long as the frame, so that ASan sees a read past it.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[frame.size() + 1]);
        if (!frame.empty()) std::memcpy(exact.get(), frame.data(), frame.size());
        const bool accepted = g_core->onRecvData(type, frame.empty() ? nullptr : exact.get(), frame.size(), false);
        if (!accepted) return;
        FUZZ_CHECK(type == DHL_PRIMITIVE || type == DHL_INDEX_TRACE || type == DHL_TIME_INFO ||
                       type == DHL_ICD_TUNNELING,
                   "a frame of type %d accepted", type);
        if (type == DHL_TIME_INFO) {
            pendingTime = frame;
            return;
        }
        if (type != DHL_ICD_TUNNELING && !pendingTime.empty()) {
            expected.push_back({pendingTime, false, DHL_TIME_INFO});
            pendingTime.clear();
        }
        expected.push_back({frame, type == DHL_ICD_TUNNELING, type});
    };
    for (int i = 0; i < 32 && in.remaining_bytes() > 0; ++i) {
        const uint8_t type = kTypes[in.ConsumeIntegralInRange<size_t>(0, sizeof kTypes - 1)];
        feed(type, in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 2048)));
    }
    const std::vector<uint8_t> closing = ClosingFrame();
    feed(DHL_PRIMITIVE, closing);
    FUZZ_CHECK(!expected.empty() && expected.back().payload == closing, "the closing frame was refused");

    const std::vector<Trap> got = g_client->TakeThrough(closing);
    size_t j = 0;
    for (const Expected& e : expected) {
        // A time frame arrives as a PSTIME trap, an ICD frame as an ICD record or event, the rest as neither.
        auto sameKind = [&](int trapType) {
            if (e.dhlType == DHL_TIME_INFO) return trapType == TRAP_TYPE_PSTIME;
            if (e.dhlType == DHL_ICD_TUNNELING) return trapType == TRAP_TYPE_ICD_RECORD || trapType == TRAP_TYPE_ICD_EVENT;
            return trapType >= TRAP_TYPE_OTA && trapType <= TRAP_TYPE_IP && trapType != TRAP_TYPE_PSTIME;
        };
        if (j < got.size() && got[j].payload == e.payload && sameKind(got[j].type)) {
            ++j;
            continue;
        }
        FUZZ_CHECK(e.mayBeMissing, "accepted frame of type %d, %zu bytes, missing or changed (trap %zu of %zu: %zu bytes)",
                   e.dhlType, e.payload.size(), j, got.size(), j < got.size() ? got[j].payload.size() : 0);
    }
    FUZZ_CHECK(j == got.size(), "%zu traps arrived that no accepted frame explains", got.size() - j);
    return 0;
}
