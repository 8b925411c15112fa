// Records per second through the whole replay road (DHL player -> monitor core -> trap sender -> HIDL client
// -> plug-in -> JSON) for a capture of 100,000 frames, beside only reading the same capture with the
// DHLStreamPlayer. The counter "road_vs_read" is how many times slower the whole road is than reading. A
// capture of OTA messages (RRC, NAS, MAC, RLC, PDCP records) replays as JSON with and without `--pcap`; the
// RATIO line is the time with the pcap over the time without.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/common/RatioReport.h"
#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/replay/DHLStreamPlayer.h"
#include "tools/capture/CaptureDescription.h"
#include "tools/common/DhlWriter.h"
#include "tools/replay/ReplayCommand.h"

namespace {

constexpr int kRepeats = 25000;  // four frames each

const std::string& SampleDir() {
    static const std::string dir = std::string(MDMI_SOURCE_DIR) + "/tools/samples";
    return dir;
}

// The capture: per repeat a time frame, the serving cell record (8 KPIs), a serving cell measurement and the
// RAT message (one KPI each).
struct Capture {
    std::string folder, path;
    uint64_t frames = 0;
    explicit Capture(const char* body = nullptr) {
        libmdmonitor::monitorDebugLevel = ANDROID_LOG_SILENT;
        char pattern[] = "/tmp/mdmi-replay-bench-XXXXXX";
        folder = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
        const std::string description = folder + "/bench.txt";
        std::FILE* f = std::fopen(description.c_str(), "w");
        static const char kCellBody[] =
            "icd-record 0x7100 1 00 00 0300 0000 0000 3601 0401 03 64 32 000000 3412 3a070000 8a4d0000 e8030000\n"
            "icd-record 0x7001 1 006500003a070008004e0102a1ffa0ff9ffff6f5f400bfffbeffbdff0f0e0d00\n"
            "em MSG_ID_EM_L4C_MDMI_RAT_INFO_IND 0 mdmi_rat_info=3\n";
        std::fprintf(f, "layout %s/mdm_layout_desc_sample.dat\nrepeat %d\ntime +10ms\n%send\n", SampleDir().c_str(),
                     kRepeats, body != nullptr ? body : kCellBody);
        std::fclose(f);
        path = folder + "/bench.dhl";
        CaptureDescription capture;
        DhlWriter writer;
        if (!capture.Load(description, "") || !writer.Open(path) || !capture.Write(writer) || !writer.Close()) {
            std::fprintf(stderr, "cannot make the capture: %s%s\n", capture.error().c_str(), writer.error().c_str());
            std::exit(1);
        }
        frames = writer.frames();
        std::remove(description.c_str());
    }
    ~Capture() {
        std::remove(path.c_str());
        rmdir(folder.c_str());
    }
};

Capture& TheCapture() {
    static Capture capture;
    return capture;
}

// The DHL player prints its end-of-file notices on standard output, where the benchmark's report goes; they
// go nowhere while a capture is read.
class QuietStdout {
public:
    QuietStdout() {
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, STDOUT_FILENO);
            close(devnull);
        }
    }
    ~QuietStdout() {
        std::fflush(stdout);
        if (m_saved >= 0) {
            dup2(m_saved, STDOUT_FILENO);
            close(m_saved);
        }
    }

private:
    int m_saved = -1;
};

uint64_t ReadAll(const std::string& path) {
    QuietStdout quiet;
    libmdmonitor::DHLStreamPlayer player;
    player.OpenFile(path.c_str(), 0);
    uint8_t type = 0;
    size_t length = 0;
    uint64_t frames = 0;
    while (const uint8_t* p = player.GetFrame(type, length)) {
        benchmark::DoNotOptimize(p);
        ++frames;
    }
    player.CloseFile();
    return frames;
}

// Frames a second of only reading the capture, best of three.
double ReadRate() {
    static const double rate = [] {
        double best = 0;
        for (int i = 0; i < 3; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const uint64_t frames = ReadAll(TheCapture().path);
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (frames / s > best) best = frames / s;
        }
        return best;
    }();
    return rate;
}

void BM_ReadCaptureOnly(benchmark::State& state) {
    const Capture& c = TheCapture();
    for (auto _ : state) {
        if (ReadAll(c.path) != c.frames) state.SkipWithError("frames lost");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * c.frames));
}
BENCHMARK(BM_ReadCaptureOnly)->Unit(benchmark::kMillisecond);

void BM_ReplayWholeRoad(benchmark::State& state) {
    const Capture& c = TheCapture();
    ReplayOptions o;
    o.captures = {c.path};
    o.layout = SampleDir() + "/mdm_layout_desc_sample.dat";
    o.library = MDMI_LIBRARY_PATH;
    o.format = static_cast<KpiFormat>(state.range(0));
    std::FILE* sink = std::fopen("/dev/null", "w");
    const int sinkFd = open("/dev/null", O_WRONLY);
    const double readRate = ReadRate();
    uint64_t kpis = 0;
    double seconds = 0;
    for (auto _ : state) {
        ReplayReport report;
        const auto start = std::chrono::steady_clock::now();
        int status = 0;
        {
            QuietStdout quiet;
            KpiOutput out(sinkFd, false);
            status = RunReplay(o, out, sink, &report);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (status != 0 || report.feed.frames != c.frames || report.traps.discarded[7] != 0) {
            state.SkipWithError("the replay failed or lost traps");
            break;
        }
        kpis = report.traps.kpiTotal;
    }
    std::fclose(sink);
    close(sinkFd);
    const double roadRate = seconds > 0 ? static_cast<double>(state.iterations() * c.frames) / seconds : 0;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * c.frames));
    state.counters["kpis_per_replay"] = static_cast<double>(kpis);
    state.counters["road_frames_per_s"] = roadRate;
    state.counters["read_frames_per_s"] = readRate;
    state.counters["road_vs_read"] = roadRate > 0 ? readRate / roadRate : 0;
}
// Arguments: the output format (0 text, 1 JSON, 2 hex).
BENCHMARK(BM_ReplayWholeRoad)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Per repeat a time frame and four OTA records of the sample (RRC Connection Request, Attach Request, a MAC
// uplink PDU, a PDCP PDU): five KPIs (the MAC record also makes its transport block KPI) and four pcap
// frames.
const Capture& TheOtaCapture() {
    static const Capture capture(
        "icd-record 0x7102 1 000f420200000600 5123456789a6\n"
        "icd-record 0x7180 1 000f310207411500 074171080910101032547698 02e0e0 0004 0201d011\n"
        "icd-record 0x7084 1 00c24301000e000400000000000000143d21021f00000000000000000000000000000000000000000000000000000000\n"
        "icd-record 0x708f 1 00c2430181803080a1b20000000000\n");
    return capture;
}

// Argument: 1 with --pcap, 0 without.
void BM_ReplayOta(benchmark::State& state) {
    const Capture& c = TheOtaCapture();
    ReplayOptions o;
    o.captures = {c.path};
    o.layout = SampleDir() + "/mdm_layout_desc_sample.dat";
    o.library = MDMI_LIBRARY_PATH;
    o.format = KpiFormat::Json;
    if (state.range(0) != 0) o.pcap = c.folder + "/bench.pcap";
    std::FILE* sink = std::fopen("/dev/null", "w");
    const int sinkFd = open("/dev/null", O_WRONLY);
    for (auto _ : state) {
        ReplayReport report;
        int status = 0;
        {
            QuietStdout quiet;
            KpiOutput out(sinkFd, false);
            status = RunReplay(o, out, sink, &report);
        }
        if (status != 0 || report.feed.frames != c.frames || report.traps.kpiTotal != 5u * kRepeats) {
            state.SkipWithError("the replay failed or lost KPIs");
            break;
        }
    }
    std::fclose(sink);
    close(sinkFd);
    if (!o.pcap.empty()) std::remove(o.pcap.c_str());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * c.frames));
}
BENCHMARK(BM_ReplayOta)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    return mdmi_bench::RunWithRatios(argc, argv,
                                     {{"replay_ota_pcap_vs_without", {"BM_ReplayOta/1/min_time:2.000/real_time", "BM_ReplayOta/0/min_time:2.000/real_time"}}});
}
