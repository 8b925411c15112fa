// Trap transport figures: the producer's cost per CheckInTrap, and end-to-end delivery from CheckInTrap to a
// client reading an abstract socket beside a plain loop writing the same MCP frames to the same kind of
// socket.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/transport/TrapSender.h"
#include "vendor/korvane/hardware/mdmonitor/1.0/IMDMonitorClientCallback.h"

using namespace libmdmonitor;

namespace {

// A client callback that takes each frame and forgets it.
class SinkClient : public vendor::korvane::hardware::mdmonitor::V1_0::IMDMonitorClientCallback {
public:
    android::hardware::Return<void> trapCallback(const android::hardware::hidl_vec<uint8_t>& data) override {
        while (held.load(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::microseconds(100));
        frames.fetch_add(1, std::memory_order_relaxed);
        bytes.fetch_add(data.size(), std::memory_order_relaxed);
        return android::hardware::Void();
    }
    void Hold() { held.store(true); }
    void Release() { held.store(false); }
    std::atomic<uint64_t> frames{0};
    std::atomic<uint64_t> bytes{0};
    std::atomic<bool> held{false};
};

std::string BenchName(const char* what) {
    static int counter = 0;
    return std::string("mdmi_bench_") + what + "_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
}

socklen_t AbstractAddress(const std::string& name, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path + 1, name.data(), name.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

int Listen(const std::string& name) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr;
    const socklen_t len = AbstractAddress(name, addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The client end: reads and counts everything that arrives until it has want bytes.
class Reader {
public:
    Reader(int fd, uint64_t want) : m_fd(fd), m_want(want), m_thread([this] { Run(); }) {}
    ~Reader() {
        m_thread.join();
        close(m_fd);
    }
    uint64_t Received() const { return m_received.load(std::memory_order_acquire); }

private:
    void Run() {
        std::vector<uint8_t> buf(1 << 18);
        while (m_received.load(std::memory_order_relaxed) < m_want) {
            const ssize_t n = read(m_fd, buf.data(), buf.size());
            if (n <= 0) break;
            m_received.fetch_add(static_cast<uint64_t>(n), std::memory_order_release);
        }
    }
    int m_fd;
    uint64_t m_want;
    std::atomic<uint64_t> m_received{0};
    std::thread m_thread;
};

// Record of one trap and the frame that carries it.
size_t FrameLen(size_t payload) { return 10 + 5 + payload; }

// Cost of one accepted check-in while the sender thread drains the ring concurrently. Traps go in batches
// that fit the ring, and the clock stops while the client catches up, so that no trap is dropped.
void BM_CheckInTrap(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    android::sp<SinkClient> client = new SinkClient;
    TrapSender sender;
    sender.SetupTx(TRANSMITTER_TYPE_HIDL_CALLBACK, "bench", client);
    sender.StartTx();
    std::vector<uint8_t> payload(size, 0x5A);
    const uint64_t batch = std::min<uint64_t>(1000, (TRAP_SENDER_RING_SIZE - 1) / (5 + size));
    uint64_t checkedIn = 0;
    for (auto _ : state) {
        sender.CheckInTrap(TRAP_TYPE_EM, payload.data(), payload.size());
        if (++checkedIn % batch == 0) {
            state.PauseTiming();
            while (client->frames.load() < checkedIn) std::this_thread::yield();
            state.ResumeTiming();
        }
    }
    while (client->frames.load() < checkedIn) std::this_thread::yield();
    sender.StopTx();
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
    state.counters["dropped"] = static_cast<double>(checkedIn - client->frames.load());
}
BENCHMARK(BM_CheckInTrap)->Arg(64)->Arg(1024)->Arg(65536);

// A client that has stopped taking traps: once the ring is full every check-in is a counted drop, and the
// producer still does not wait.
void BM_CheckInTrapClientStalled(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    android::sp<SinkClient> client = new SinkClient;
    client->Hold();
    TrapSender sender;
    sender.SetupTx(TRANSMITTER_TYPE_HIDL_CALLBACK, "bench", client);
    sender.StartTx();
    std::vector<uint8_t> payload(size, 0x5A);
    for (int i = 0; i < (TRAP_SENDER_RING_SIZE / static_cast<int>(5 + size)) + 1; ++i)
        sender.CheckInTrap(TRAP_TYPE_EM, payload.data(), payload.size());
    for (auto _ : state) sender.CheckInTrap(TRAP_TYPE_EM, payload.data(), payload.size());
    client->Release();
    sender.StopTx();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CheckInTrapClientStalled)->Arg(64)->Arg(1024)->Arg(65536);

constexpr int kTrapsPerRun[] = {20000, 20000, 2000};

int TrapsFor(size_t size) { return size <= 64 ? kTrapsPerRun[0] : size <= 1024 ? kTrapsPerRun[1] : kTrapsPerRun[2]; }

// CheckInTrap -> ring -> sender thread -> MCPTransmitter -> abstract socket -> reader. The producer keeps no
// more than 1 MiB in flight so that nothing is dropped and the figure is the delivery rate.
void BM_EndToEndSocket(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const int traps = TrapsFor(size);
    const uint64_t frameLen = FrameLen(size);
    std::vector<uint8_t> payload(size, 0x33);
    for (auto _ : state) {
        state.PauseTiming();
        const std::string name = BenchName("e2e");
        const int listener = Listen(name);
        TrapSender sender;
        sender.SetupTx(TRANSMITTER_TYPE_SOCKET, name.c_str(), nullptr);
        const int peer = accept(listener, nullptr, nullptr);
        sender.StartTx();
        {
            Reader reader(peer, frameLen * traps);
            state.ResumeTiming();
            for (int i = 0; i < traps; ++i) {
                while (frameLen * i - reader.Received() > (1u << 20)) std::this_thread::yield();
                sender.CheckInTrap(TRAP_TYPE_EM, payload.data(), payload.size());
            }
            while (reader.Received() < frameLen * traps) std::this_thread::yield();
            state.PauseTiming();
        }
        sender.StopTx();
        close(listener);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * traps);
    state.SetBytesProcessed(state.iterations() * traps * static_cast<int64_t>(frameLen));
}
BENCHMARK(BM_EndToEndSocket)->Arg(64)->Arg(1024)->Arg(65536)->UseRealTime()->Unit(benchmark::kMillisecond);

// The baseline: one thread writing the same frames to the same kind of socket, one write per frame.
void BM_PlainSocketLoop(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const int traps = TrapsFor(size);
    const uint64_t frameLen = FrameLen(size);
    std::vector<uint8_t> frame(frameLen, 0x33);
    const uint8_t header[10] = {0xAE, 0xCD, 0xE8, 0xF4, 0xAC, 0xCA};
    std::memcpy(frame.data(), header, 6);
    const uint32_t len = static_cast<uint32_t>(5 + size);
    for (int i = 0; i < 4; ++i) frame[6 + i] = static_cast<uint8_t>(len >> (8 * i));
    for (auto _ : state) {
        state.PauseTiming();
        const std::string name = BenchName("plain");
        const int listener = Listen(name);
        const int out = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr;
        const socklen_t alen = AbstractAddress(name, addr);
        connect(out, reinterpret_cast<sockaddr*>(&addr), alen);
        const int peer = accept(listener, nullptr, nullptr);
        {
            Reader reader(peer, frameLen * traps);
            state.ResumeTiming();
            for (int i = 0; i < traps; ++i) {
                size_t done = 0;
                while (done < frameLen) {
                    const ssize_t n = send(out, frame.data() + done, frameLen - done, MSG_NOSIGNAL);
                    if (n <= 0) break;
                    done += static_cast<size_t>(n);
                }
            }
            while (reader.Received() < frameLen * traps) std::this_thread::yield();
            state.PauseTiming();
        }
        close(out);
        close(listener);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * traps);
    state.SetBytesProcessed(state.iterations() * traps * static_cast<int64_t>(frameLen));
}
BENCHMARK(BM_PlainSocketLoop)->Arg(64)->Arg(1024)->Arg(65536)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
