// Records per second through the whole replay road (DHL player -> monitor core -> trap sender -> HIDL client
// -> plug-in -> JSON or hex) for a capture of 100,000 frames, beside only reading the same capture with the
// DHLStreamPlayer. The counter "road_vs_read" is how many times slower the whole road is than reading. The
// plug-in alone translates the same inputs (the ICD frames and EM messages of the capture, routed to the same
// KPIs, through the library loaded with dlopen), on its own and right after each replay: the RATIO lines
// replay_json_vs_translate and replay_hex_vs_translate are the time of the whole road over the time of the
// translation alone, summed over those pairs. A capture of
// OTA messages (RRC, NAS, MAC, RLC, PDCP records) replays as JSON with and without `--pcap`; its RATIO line
// is the time with the pcap over the time without.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/common/PlainFiles.h"
#include "bench/common/RatioReport.h"
#include "IcdFrame.h"
#include "base/RecordReader.h"
#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/decoder/FrameInfo.h"
#include "libmdmonitor/replay/DHLStreamPlayer.h"
#include "mdmi_platform/log_priority.h"
#include "tools/capture/CaptureDescription.h"
#include "tools/common/DhlWriter.h"
#include "tools/common/KpiRouter.h"
#include "tools/common/PluginLoader.h"
#include "tools/layout/LayoutEmMessage.h"
#include "tools/layout/LayoutLoad.h"
#include "tools/replay/ReplayCommand.h"

namespace {

constexpr int kRepeats = 25000;  // five frames each in the OTA capture, two repeats of four in the cell capture

const std::string& SampleDir() {
    static const std::string dir = std::string(MDMI_SOURCE_DIR) + "/tools/samples";
    return dir;
}

// The capture: twice per repeat a time frame, the serving cell record (8 KPIs), a serving cell measurement
// and the RAT message (one KPI each). The cell and the RAT stay as they are, as on a phone that stays on its
// cell, while the measurements change from one record to the next.
struct Capture {
    std::string folder, path;
    uint64_t frames = 0;
    explicit Capture(const char* body = nullptr, int repeats = kRepeats / 2) {
        libmdmonitor::monitorDebugLevel = ANDROID_LOG_SILENT;
        char pattern[] = "/tmp/mdmi-replay-bench-XXXXXX";
        folder = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
        const std::string description = folder + "/bench.txt";
        std::FILE* f = std::fopen(description.c_str(), "w");
        static const char kCellBody[] =
            "icd-record 0x7100 1 00 00 0300 0000 0000 3601 0401 03 64 32 000000 3412 3a070000 8a4d0000 e8030000\n"
            "icd-record 0x7001 1 006500003a070008004e0102a1ffa0ff9ffff6f5f400bfffbeffbdff0f0e0d00\n"
            "em MSG_ID_EM_L4C_MDMI_RAT_INFO_IND 0 mdmi_rat_info=3\n"
            "time +10ms\n"
            "icd-record 0x7100 1 00 00 0300 0000 0000 3601 0401 03 64 32 000000 3412 3a070000 8a4d0000 e8030000\n"
            "icd-record 0x7001 1 006500003a070008004e0102a3ffa2ff9efff8f3f200bcffbfffbaff100c0b00\n"
            "em MSG_ID_EM_L4C_MDMI_RAT_INFO_IND 0 mdmi_rat_info=3\n";
        std::fprintf(f, "layout %s/mdm_layout_desc_sample.dat\nrepeat %d\ntime +10ms\n%send\n", SampleDir().c_str(),
                     repeats, body != nullptr ? body : kCellBody);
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

// Hands each frame of the capture to onFrame(type, payload, length), the player's own lines kept off standard
// output; the number of frames.
template <typename OnFrame>
uint64_t PlayCapture(const std::string& path, OnFrame&& onFrame) {
    mdmi_bench::QuietStdout quiet;
    libmdmonitor::DHLStreamPlayer player;
    player.OpenFile(path.c_str(), 0);
    uint8_t type = 0;
    size_t length = 0;
    uint64_t frames = 0;
    while (const uint8_t* p = player.GetFrame(type, length)) {
        onFrame(type, p, length);
        ++frames;
    }
    player.CloseFile();
    return frames;
}

uint64_t ReadAll(const std::string& path) {
    return PlayCapture(path, [](uint8_t, const uint8_t* p, size_t) { benchmark::DoNotOptimize(p); });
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


// The plug-in's inputs of a capture as the replay makes them out of the traps: each ICD frame, and each
// primitive frame as an EM message over the layout (its time from the time frame ahead of it), with the KPIs
// their trap tables route them to.
class PluginInputs {
public:
    struct Input {
        RoutedInput input;
        const std::vector<int>* kpis;
        unsigned long time;
    };

    PluginInputs(const std::string& path, const libmdmonitor::FrameDecoder& decoder, const KpiRouter& router,
                 uint64_t baseMicros) {
        uint64_t emMicros = 0;
        PlayCapture(path, [&](uint8_t type, const uint8_t* p, size_t length) {
            m_frames.emplace_back(p, p + length);
            const std::vector<uint8_t>& frame = m_frames.back();
            Input in{};
            IcdFrameView view;
            if (type == libmdmonitor::DHL_TIME_INFO) {
                RecordReader r(frame.data(), frame.size());
                const uint32_t ms = r.u32(2);
                if (r.ok()) emMicros = static_cast<uint64_t>(ms) * 1000;
                return;
            }
            if (type == libmdmonitor::DHL_ICD_TUNNELING && ParseIcdFrame(frame.data(), frame.size(), view)) {
                in.input.source = KPI_SOURCE_ICD;
                in.input.icdRecord = view.isRecord;
                in.input.id = view.id;
                in.input.bytes = frame.data();
                in.input.length = frame.size();
                in.time = baseMicros + view.timestamp;
            } else if (type == libmdmonitor::DHL_PRIMITIVE) {
                m_em.push_back(std::make_unique<LayoutEmMessage>());
                if (!m_em.back()->Bind(decoder, frame.data(), frame.size())) return;
                in.input.source = KPI_SOURCE_EM;
                in.input.em = m_em.back().get();
                in.time = baseMicros + emMicros;
            } else {
                return;
            }
            in.kpis = &router.route(in.input);
            if (!in.kpis->empty()) m_inputs.push_back(in);
        });
    }

    const std::vector<Input>& inputs() const { return m_inputs; }

private:
    std::deque<std::vector<uint8_t>> m_frames;  // stays where it is while frames are added
    std::vector<std::unique_ptr<LayoutEmMessage>> m_em;
    std::vector<Input> m_inputs;
};

// translateKpi alone, for every input of the capture that the replay hands to the plug-in and every KPI it
// routes the input to: the floor of the whole road. The replay loads the plug-in the same way and
// finalizes it at its end, so this one is initialized for the passes of one benchmark run only.
class TranslateAlone {
public:
    explicit TranslateAlone(const Capture& c) {
        const std::string layout = SampleDir() + "/mdm_layout_desc_sample.dat";
        LayoutLoad load;
        if (!LoadLayout(layout.c_str(), layout, ANDROID_LOG_SILENT, load)) {
            m_error = load.error;
            return;
        }
        libmdmonitor::monitorDebugLevel = ANDROID_LOG_SILENT;
        if (!m_plugin.load(MDMI_LIBRARY_PATH)) {
            m_error = m_plugin.error();
            return;
        }
        const uint64_t baseMicros = ReplayOptions{}.baseMicros;
        m_plugin.initialize();
        m_plugin.setModemBaseTime(0, baseMicros);
        m_router = std::make_unique<KpiRouter>(m_plugin);
        m_inputs = std::make_unique<PluginInputs>(c.path, *load.decoder, *m_router, baseMicros);
    }
    ~TranslateAlone() {
        m_inputs.reset();
        m_router.reset();
        if (m_error.empty()) m_plugin.finalize();
    }

    const std::string& error() const { return m_error; }

    // Translates every input once; the number of trap messages made.
    uint64_t Pass() {
        uint64_t kpis = 0;
        for (const PluginInputs::Input& in : m_inputs->inputs()) {
            const bool em = in.input.source == KPI_SOURCE_EM;
            const void* data = em ? static_cast<const void*>(in.input.em) : static_cast<const void*>(in.input.bytes);
            for (int k : *in.kpis)
                if (m_plugin.translateKpi(k, in.input.id, 0, in.time, in.input.source, m_obj, em ? 0 : in.input.length,
                                          data, nullptr) == 1)
                    ++kpis;
        }
        return kpis;
    }

private:
    PluginLoader m_plugin;
    std::unique_ptr<KpiRouter> m_router;
    std::unique_ptr<PluginInputs> m_inputs;
    KpiObj m_obj;
    std::string m_error;
};

void BM_TranslateKpiAlone(benchmark::State& state) {
    const Capture& c = TheCapture();
    TranslateAlone alone(c);
    if (!alone.error().empty()) {
        state.SkipWithError(alone.error().c_str());
        return;
    }
    uint64_t kpis = 0;
    for (auto _ : state) {
        kpis = alone.Pass();
        benchmark::DoNotOptimize(kpis);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * c.frames));
    state.counters["kpis_per_replay"] = static_cast<double>(kpis);
}
BENCHMARK(BM_TranslateKpiAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Time of the whole road and of the plug-in alone on the same inputs, each replay paired with a pass of the
// plug-in right after it, by output format.
std::map<int64_t, std::pair<double, double>>& PairedTimes() {
    static std::map<int64_t, std::pair<double, double>> times;
    return times;
}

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
    double seconds = 0, translateSeconds = 0;
    for (auto _ : state) {
        ReplayReport report;
        const auto start = std::chrono::steady_clock::now();
        int status = 0;
        {
            mdmi_bench::QuietStdout quiet;
            KpiOutput out(sinkFd, false);
            status = RunReplay(o, out, sink, &report);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (status != 0 || report.feed.frames != c.frames || report.traps.discarded[7] != 0) {
            state.SkipWithError("the replay failed or lost traps");
            break;
        }
        kpis = report.traps.kpiTotal;
        // The plug-in alone on the same inputs, right after: both see the machine as loaded as it is now.
        state.PauseTiming();
        {
            TranslateAlone alone(c);
            const auto translateStart = std::chrono::steady_clock::now();
            if (!alone.error().empty() || alone.Pass() != kpis) {
                state.SkipWithError("the plug-in alone made other KPIs");
                break;
            }
            translateSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - translateStart).count();
        }
        state.ResumeTiming();
    }
    PairedTimes()[state.range(0)] = {seconds, translateSeconds};
    std::fclose(sink);
    close(sinkFd);
    const double roadRate = seconds > 0 ? static_cast<double>(state.iterations() * c.frames) / seconds : 0;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * c.frames));
    state.counters["kpis_per_replay"] = static_cast<double>(kpis);
    state.counters["road_frames_per_s"] = roadRate;
    state.counters["read_frames_per_s"] = readRate;
    state.counters["road_vs_read"] = roadRate > 0 ? readRate / roadRate : 0;
    state.counters["road_vs_translate"] = translateSeconds > 0 ? seconds / translateSeconds : 0;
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
        "icd-record 0x708f 1 00c2430181803080a1b20000000000\n",
        kRepeats);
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
            mdmi_bench::QuietStdout quiet;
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
    // As `mdmi` runs: the log writes warnings and errors to standard error, not every translator's greeting.
    mdmi_platform::UseLogPriority(ANDROID_LOG_WARN);
    const int status = mdmi_bench::RunWithRatios(
        argc, argv,
        {{"replay_ota_pcap_vs_without", {"BM_ReplayOta/1/min_time:2.000/real_time", "BM_ReplayOta/0/min_time:2.000/real_time"}}});
    // The whole road over the plug-in alone, from the pairs: a load that comes and goes between two benchmarks
    // does not tilt them.
    for (const auto& [format, name] : {std::pair<int64_t, const char*>{1, "replay_json_vs_translate"}, {2, "replay_hex_vs_translate"}}) {
        const auto it = PairedTimes().find(format);
        const double ratio = it != PairedTimes().end() && it->second.second > 0 ? it->second.first / it->second.second : 0;
        std::printf("RATIO %s %.3f\n", name, ratio);
    }
    return status;
}
