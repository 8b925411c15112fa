// Trap transport figures: the producer's cost per CheckInTrap, and end-to-end delivery from CheckInTrap to a
// client reading an abstract socket beside a plain loop writing the same MCP frames to the same kind of
// socket. For the socket pairs, writer_cpu_us and writer_runq_us give per trap the writing thread's time on
// a CPU and its time runnable but waiting for one (the sender thread, or the plain loop): on a loaded machine
// the second is where the two differ most.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/RatioReport.h"
#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/transport/TrapSender.h"
#include "vendor/korvane/hardware/mdmonitor/1.0/IMDMonitorClientCallback.h"

using namespace libmdmonitor;

namespace {

using Clock = std::chrono::steady_clock;

// Follows a stream of trap frames as a client reads it, in pieces of any size: counts the frames and adds
// up the drops their discard parts report. Payload bytes are skipped, not copied.
class FrameCounter {
public:
    void Feed(const uint8_t* p, size_t n) {
        while (n > 0) {
            if (m_skip > 0) {
                const size_t take = std::min(n, m_skip);
                m_skip -= take;
                p += take;
                n -= take;
                if (m_skip == 0) NextPart();
                continue;
            }
            const size_t take = std::min(n, m_want - m_have);
            std::memcpy(m_buf + m_have, p, take);
            m_have += take;
            p += take;
            n -= take;
            if (m_have == m_want) Collected();
        }
    }
    uint64_t Frames() const { return m_frames.load(std::memory_order_acquire); }
    uint64_t ReportedDrops() const { return m_reportedDrops.load(std::memory_order_acquire); }
    // Traps accounted for: delivered, or reported as dropped by a later record.
    uint64_t Accounted() const { return ReportedDrops() + Frames(); }

private:
    enum class Phase { kFrameHeader, kPartHeader, kDiscards };

    static uint32_t LE32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
    void Expect(Phase phase, size_t want) {
        m_phase = phase;
        m_want = want;
        m_have = 0;
    }
    void NextPart() {
        if (m_frameLeft == 0) {
            m_frames.fetch_add(1, std::memory_order_release);
            Expect(Phase::kFrameHeader, 10);
        } else {
            Expect(Phase::kPartHeader, 5);
        }
    }
    void Collected() {
        switch (m_phase) {
            case Phase::kFrameHeader:
                m_frameLeft = LE32(m_buf + 6);
                Expect(Phase::kPartHeader, 5);
                return;
            case Phase::kPartHeader: {
                const uint32_t n = LE32(m_buf + 1);
                m_frameLeft -= 5;
                if (m_buf[0] == 1) {
                    Expect(Phase::kDiscards, 5 * std::min<size_t>(n, 9));
                    if (m_want == 0) NextPart();
                    return;
                }
                m_frameLeft -= n;
                m_skip = n;
                if (m_skip == 0) NextPart();
                return;
            }
            case Phase::kDiscards:
                for (size_t off = 0; off < m_want; off += 5)
                    m_reportedDrops.fetch_add(LE32(m_buf + off + 1), std::memory_order_release);
                m_frameLeft -= m_want;
                NextPart();
                return;
        }
    }

    Phase m_phase = Phase::kFrameHeader;
    uint8_t m_buf[45];
    size_t m_want = 10;
    size_t m_have = 0;
    size_t m_skip = 0;
    uint64_t m_frameLeft = 0;
    std::atomic<uint64_t> m_frames{0};
    std::atomic<uint64_t> m_reportedDrops{0};
};

// The drops the discard part of one whole frame reports (0 without a discard part).
uint64_t ReportedDropsInFrame(const uint8_t* frame, size_t len) {
    auto le32 = [frame](size_t off) {
        return frame[off] | (frame[off + 1] << 8) | (frame[off + 2] << 16) | (uint32_t(frame[off + 3]) << 24);
    };
    if (len < 15) return 0;
    size_t off = 15 + le32(11);  // past the frame header and the trap part
    if (off + 5 > len || frame[off] != 1) return 0;
    const uint32_t entries = le32(off + 1);
    uint64_t drops = 0;
    for (uint32_t i = 0; i < entries && off + 10 + 5 * i <= len; ++i) drops += le32(off + 5 + 5 * i + 1);
    return drops;
}

// Traps a client has seen: frames received, and drops that later frames reported.
struct TrapTally {
    std::atomic<uint64_t> frames{0};
    std::atomic<uint64_t> reportedDrops{0};
    uint64_t Frames() const { return frames.load(std::memory_order_acquire); }
    uint64_t Accounted() const { return Frames() + reportedDrops.load(std::memory_order_acquire); }
};

// Waits until `want` traps are accounted for. A trap dropped last is reported by no later record, so the
// wait also ends when nothing has arrived for a while; the result tells whether the count was reached. The
// waiter naps instead of spinning: a producer waiting for its client must not take a core from the threads
// it waits for.
template <typename Counter>
bool WaitAccounted(const Counter& counter, uint64_t want) {
    constexpr auto kQuiet = std::chrono::seconds(2);
    uint64_t seen = counter.Accounted();
    auto lastProgress = Clock::now();
    while (seen < want) {
        if (Clock::now() - lastProgress > kQuiet) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        const uint64_t now = counter.Accounted();
        if (now != seen) {
            seen = now;
            lastProgress = Clock::now();
        }
    }
    return true;
}

// A client callback that takes each frame and forgets it.
class SinkClient : public vendor::korvane::hardware::mdmonitor::V1_0::IMDMonitorClientCallback {
public:
    android::hardware::Return<void> trapCallback(const android::hardware::hidl_vec<uint8_t>& data) override {
        while (held.load(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::microseconds(100));
        // Each delivery is one whole frame.
        const uint64_t drops = ReportedDropsInFrame(data.data(), data.size());
        if (drops != 0) counter.reportedDrops.fetch_add(drops, std::memory_order_relaxed);
        counter.frames.fetch_add(1, std::memory_order_release);
        return android::hardware::Void();
    }
    void Hold() { held.store(true); }
    void Release() { held.store(false); }
    TrapTally counter;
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

// The client end: reads everything that arrives and follows its frames until `traps` are accounted for
// or the connection is shut down.
class Reader {
public:
    Reader(int fd, uint64_t traps) : m_fd(fd), m_traps(traps), m_thread([this] { Run(); }) {}
    ~Reader() {
        // Ends a read still waiting for traps that were dropped.
        shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        close(m_fd);
    }
    const FrameCounter& Counter() const { return m_counter; }

private:
    void Run() {
        std::vector<uint8_t> buf(1 << 18);
        while (m_counter.Accounted() < m_traps) {
            const ssize_t n = read(m_fd, buf.data(), buf.size());
            if (n <= 0) break;
            m_counter.Feed(buf.data(), static_cast<size_t>(n));
        }
    }
    int m_fd;
    uint64_t m_traps;
    FrameCounter m_counter;
    std::thread m_thread;
};

// A thread's scheduler figures (nanoseconds on a CPU, nanoseconds runnable but waiting for one) from
// /proc/self/task/<tid>/schedstat; the sender thread is found by its name.
struct ThreadTimes {
    uint64_t onCpu = 0;
    uint64_t waiting = 0;
};

ThreadTimes ReadThreadTimes(const std::string& task) {
    ThreadTimes t;
    if (FILE* f = std::fopen(("/proc/self/task/" + task + "/schedstat").c_str(), "r")) {
        unsigned long long run = 0, wait = 0;
        if (std::fscanf(f, "%llu %llu", &run, &wait) == 2) t = {run, wait};
        std::fclose(f);
    }
    return t;
}

// The task id of the (one) thread of this process with the given name, empty when there is none.
std::string TaskNamed(const char* name) {
    DIR* dir = opendir("/proc/self/task");
    std::string found;
    while (dir != nullptr) {
        const dirent* e = readdir(dir);
        if (e == nullptr) break;
        if (e->d_name[0] == '.') continue;
        char comm[32] = {};
        if (FILE* f = std::fopen((std::string("/proc/self/task/") + e->d_name + "/comm").c_str(), "r")) {
            if (std::fgets(comm, sizeof(comm), f) != nullptr && std::strncmp(comm, name, std::strlen(name)) == 0)
                found = e->d_name;
            std::fclose(f);
        }
    }
    if (dir != nullptr) closedir(dir);
    return found;
}

std::string OwnTask() { return std::to_string(static_cast<long>(syscall(SYS_gettid))); }

// Adds the writing thread's time on a CPU and time waiting for one, per trap, to the benchmark's counters.
void ReportWriterTimes(benchmark::State& state, const ThreadTimes& sum, uint64_t traps) {
    if (traps == 0) return;
    state.counters["writer_cpu_us"] = static_cast<double>(sum.onCpu) / 1e3 / static_cast<double>(traps);
    state.counters["writer_runq_us"] = static_cast<double>(sum.waiting) / 1e3 / static_cast<double>(traps);
}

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
            WaitAccounted(client->counter, checkedIn);
            state.ResumeTiming();
        }
    }
    WaitAccounted(client->counter, checkedIn);
    sender.StopTx();
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
    state.counters["dropped"] = static_cast<double>(checkedIn - client->counter.Frames());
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
    const uint64_t inFlight = std::max<uint64_t>(1, (1u << 20) / frameLen);
    std::vector<uint8_t> payload(size, 0x33);
    uint64_t delivered = 0;
    ThreadTimes writer;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string name = BenchName("e2e");
        const int listener = Listen(name);
        TrapSender sender;
        sender.SetupTx(TRANSMITTER_TYPE_SOCKET, name.c_str(), nullptr);
        const int peer = accept(listener, nullptr, nullptr);
        sender.StartTx();
        const std::string task = TaskNamed("mdm_trap_sender");
        const ThreadTimes before = ReadThreadTimes(task);
        {
            Reader reader(peer, traps);
            const FrameCounter& counter = reader.Counter();
            state.ResumeTiming();
            for (int i = 0; i < traps; ++i) {
                if (static_cast<uint64_t>(i) - counter.Accounted() > inFlight)
                    WaitAccounted(counter, static_cast<uint64_t>(i) - inFlight);
                sender.CheckInTrap(TRAP_TYPE_EM, payload.data(), payload.size());
            }
            WaitAccounted(counter, traps);
            state.PauseTiming();
            delivered += counter.Frames();
        }
        const ThreadTimes after = ReadThreadTimes(task);
        writer.onCpu += after.onCpu - before.onCpu;
        writer.waiting += after.waiting - before.waiting;
        sender.StopTx();
        close(listener);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(delivered));
    state.SetBytesProcessed(static_cast<int64_t>(delivered * frameLen));
    state.counters["dropped"] = static_cast<double>(state.iterations() * traps - delivered);
    ReportWriterTimes(state, writer, delivered);
}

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
    // The record inside: one EM trap part.
    frame[10] = TRAP_TYPE_EM;
    for (int i = 0; i < 4; ++i) frame[11 + i] = static_cast<uint8_t>(size >> (8 * i));
    const std::string task = OwnTask();
    ThreadTimes writer;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string name = BenchName("plain");
        const int listener = Listen(name);
        const int out = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr;
        const socklen_t alen = AbstractAddress(name, addr);
        connect(out, reinterpret_cast<sockaddr*>(&addr), alen);
        const int peer = accept(listener, nullptr, nullptr);
        const ThreadTimes before = ReadThreadTimes(task);
        {
            Reader reader(peer, traps);
            state.ResumeTiming();
            for (int i = 0; i < traps; ++i) {
                size_t done = 0;
                while (done < frameLen) {
                    const ssize_t n = send(out, frame.data() + done, frameLen - done, MSG_NOSIGNAL);
                    if (n <= 0) break;
                    done += static_cast<size_t>(n);
                }
            }
            WaitAccounted(reader.Counter(), traps);
            state.PauseTiming();
        }
        const ThreadTimes after = ReadThreadTimes(task);
        writer.onCpu += after.onCpu - before.onCpu;
        writer.waiting += after.waiting - before.waiting;
        close(out);
        close(listener);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * traps);
    state.SetBytesProcessed(state.iterations() * traps * static_cast<int64_t>(frameLen));
    ReportWriterTimes(state, writer, static_cast<uint64_t>(state.iterations()) * traps);
}
// Each size's pair is measured back to back, so that a change in the shared machine's load between the two
// halves of a ratio is as small as it can be.
BENCHMARK(BM_EndToEndSocket)->Arg(64)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSocketLoop)->Arg(64)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EndToEndSocket)->Arg(1024)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSocketLoop)->Arg(1024)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EndToEndSocket)->Arg(65536)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSocketLoop)->Arg(65536)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Traps a second from CheckInTrap to the client beside the plain writer of the same frames.
    mdmi_bench::RatioList rates;
    for (const char* size : {"64", "1024", "65536"})
        rates.push_back({std::string("checkin_to_socket_client_vs_plain_writer_") + size,
                         {std::string("BM_EndToEndSocket/") + size + "/real_time",
                          std::string("BM_PlainSocketLoop/") + size + "/real_time"}});
    return mdmi_bench::RunWithRatios(argc, argv, {}, rates);
}
