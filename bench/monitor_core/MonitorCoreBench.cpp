// Throughput of the receive path: frames per second through onRecvData with 1, 4 and 16 running sessions
// delivering to in-process callback clients, and the replay rate of PlayDHLStream against a plain read of
// the same file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/PlainFiles.h"
#include "bench/common/RatioReport.h"
#include "monitor_core/MonitorTestSupport.h"
#include "libmdmonitor/core/MonitorCore.h"

using namespace libmdmonitor;
using namespace monitor_test;

namespace {

// A client that only counts what reaches it.
class CountingClient : public IMDMonitorClientCallback {
public:
    ::android::hardware::Return<void> trapCallback(const ::android::hardware::hidl_vec<uint8_t>& data) override {
        frames.fetch_add(1, std::memory_order_relaxed);
        bytes.fetch_add(data.size(), std::memory_order_relaxed);
        return ::android::hardware::Void();
    }
    std::atomic<uint64_t> frames{0};
    std::atomic<uint64_t> bytes{0};
};

MDM_LOG_CONTROL_RETCODE AcceptAll(MDM_LOG_CONTROL_CMD, unsigned int, const void*, void*) {
    return MDM_LOG_CTRL_RET_OK;
}

struct RunningCore {
    explicit RunningCore(int sessions, bool subscribe) {
        InstallEmFilterImage(MakeEmFilterImage());
        core = std::make_unique<MonitorCore>();
        core->RegisterLogController(&AcceptAll, 1, nullptr);
        for (int i = 0; i < sessions; ++i) {
            const unsigned long id = core->onCreateSession("bench");
            const std::string server = "bench." + std::to_string(i);
            android::sp<CountingClient> client = new CountingClient();
            core->onSetHIDLTrapCallback(server.c_str(), client);
            core->onSetTrapReceiver(id, id, server.c_str());
            if (subscribe) core->onSubscribeTrap(id, id, TRAP_TYPE_EM, kEmMsgWithEmId, false);
            core->onEnableTrap(id, id);
            clients.push_back(client);
        }
    }
    uint64_t Delivered() const {
        uint64_t n = 0;
        for (const auto& c : clients) n += c->frames.load();
        return n;
    }
    std::unique_ptr<MonitorCore> core;
    std::vector<android::sp<CountingClient>> clients;
};

// Deliveries a second: each iteration checks a batch of frames in and waits until every client has all of
// them, so the figure is what reaches the clients, not what the producer got rid of. A batch fits each
// session's ring whole.
void BM_RecvDataLive(benchmark::State& state) {
    constexpr uint64_t kBatch = 2000;
    const int sessions = static_cast<int>(state.range(0));
    RunningCore running(sessions, false);
    const Bytes frame = PrimitiveFrame(kEmMsgWithEmId, 0, 256, 0x5A);
    uint64_t sent = 0;
    for (auto _ : state) {
        for (uint64_t i = 0; i < kBatch; ++i)
            benchmark::DoNotOptimize(running.core->onRecvData(DHL_PRIMITIVE, frame.data(), frame.size(), false));
        sent += kBatch;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (running.Delivered() < sent * sessions && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }
    state.SetItemsProcessed(static_cast<int64_t>(running.Delivered()));
    state.counters["lost"] = benchmark::Counter(static_cast<double>(sent * sessions - running.Delivered()));
}
BENCHMARK(BM_RecvDataLive)->Arg(1)->Arg(4)->Arg(16)->UseRealTime();

// The producer's side alone: the cost of one onRecvData that checks a frame in with every session, as
// check-ins a second (frames times sessions), while the senders deliver concurrently.
void BM_RecvDataCheckIn(benchmark::State& state) {
    const int sessions = static_cast<int>(state.range(0));
    RunningCore running(sessions, false);
    const Bytes frame = PrimitiveFrame(kEmMsgWithEmId, 0, 256, 0x5A);
    for (auto _ : state) {
        benchmark::DoNotOptimize(running.core->onRecvData(DHL_PRIMITIVE, frame.data(), frame.size(), false));
    }
    state.SetItemsProcessed(state.iterations() * sessions);
    state.counters["delivered"] = benchmark::Counter(static_cast<double>(running.Delivered()));
}
BENCHMARK(BM_RecvDataCheckIn)->Arg(1)->Arg(4)->Arg(16)->UseRealTime();

// A recorded file of EM frames with a time frame every 16 frames, about 8 MB.
struct RecordedFile {
    RecordedFile() {
        Bytes file;
        const Bytes em = DHLRecord(DHL_PRIMITIVE, PrimitiveFrame(kEmMsgWithEmId, 0, 256, 0x5A));
        const Bytes time = DHLRecord(DHL_TIME_INFO, TimeInfoFrame(1));
        while (file.size() < 8u * 1024 * 1024) {
            const Bytes& r = (frames % 16 == 0) ? time : em;
            file.insert(file.end(), r.begin(), r.end());
            ++frames;
        }
        size = file.size();
        path = WriteDeviceFile("/bench/recorded.dhl", file);
    }
    std::string path;
    size_t size = 0;
    uint64_t frames = 0;
};

const RecordedFile& Recorded() {
    static RecordedFile file;
    return file;
}

// Ends the endless replay after one pass over the file: the dumper sees every frame.
class PassCounter : public RawDataDumperVirtual {
public:
    void StartDump() override {}
    void StopDump() override {}
    void DumpData(const uint8_t*, uint32_t, const char*) override {
        if (++seen >= limit) stop = true;
    }
    uint64_t seen = 0;
    uint64_t limit = 0;
    volatile bool stop = false;
};

void BM_PlayDHLStream(benchmark::State& state) {
    const RecordedFile& file = Recorded();
    RunningCore running(1, true);
    PassCounter counter;
    running.core->RegisterRawDataDumper(&counter);
    for (auto _ : state) {
        counter.seen = 0;
        counter.limit = file.frames;
        counter.stop = false;
        running.core->PlayDHLStream(file.path.c_str(), &counter.stop);
    }
    running.core->RegisterRawDataDumper(nullptr);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size));
}
BENCHMARK(BM_PlayDHLStream)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainRead(benchmark::State& state) {
    const RecordedFile& file = Recorded();
    std::vector<uint8_t> buffer(0x10000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(mdmi_bench::ReadWholeFile(file.path, buffer));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Per delivery: what 4 and 16 sessions get through a second beside one session (to the clients, and
    // into the senders' rings).
    return mdmi_bench::RunWithRatios(
        argc, argv, {},
        {{"recv_data_4_sessions_vs_1_per_delivery", {"BM_RecvDataLive/4/real_time", "BM_RecvDataLive/1/real_time"}},
         {"recv_data_16_sessions_vs_1_per_delivery",
          {"BM_RecvDataLive/16/real_time", "BM_RecvDataLive/1/real_time"}},
         {"recv_data_16_sessions_vs_1_per_check_in",
          {"BM_RecvDataCheckIn/16/real_time", "BM_RecvDataCheckIn/1/real_time"}}});
}
