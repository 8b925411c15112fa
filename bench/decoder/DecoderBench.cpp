// Costs of the layout decoder: loading a large layout, classifying a frame, reading a field by name.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/decoder/FrameDecoder.h"

using namespace libmdmonitor;

namespace {

const std::string kFixture = std::string(MDMI_SOURCE_DIR) + "/tests/fixtures/layout/mdm_layout_desc_kvn_nr16.dat";

// The generated layout lives in a temporary folder removed at exit. A moved-from layout owns nothing, so
// only the last holder removes the files.
struct TempLayout {
    std::string dir;
    std::string file;

    TempLayout() = default;
    TempLayout(TempLayout&& other) noexcept : dir(std::move(other.dir)), file(std::move(other.file)) {
        other.dir.clear();
        other.file.clear();
    }
    TempLayout(const TempLayout&) = delete;
    TempLayout& operator=(const TempLayout&) = delete;
    TempLayout& operator=(TempLayout&&) = delete;
    ~TempLayout() {
        if (!file.empty()) std::remove(file.c_str());
        if (!dir.empty()) rmdir(dir.c_str());
    }
};

// A layout of 1000 messages with 100 fields each (100,000 field lines) plus the frame positions; empty
// when it could not be written.
const std::string& LargeLayout() {
    static const TempLayout layout = [] {
        TempLayout made;
        char dir[] = "/tmp/mdmi_decoder_bench_XXXXXX";
        if (mkdtemp(dir) == nullptr) {
            std::perror("mkdtemp");
            return made;  // no file: the benchmarks that need it report the error
        }
        made.dir = dir;
        made.file = made.dir + "/mdm_layout_desc_large.dat";
        std::ofstream out(made.file);
        out << "#OTA_INFO\nOTA_TRACE_ID_OFFSET,4,4\nOTA_SIM_IDX_OFFSET,2,1\n#MSG_INFO\nMSG_ID_OFFSET,4,4\n"
               "SIM_IDX_OFFSET,2,1\n";
        for (int m = 0; m < 1000; ++m)
            for (int f = 0; f < 100; ++f)
                out << "MSG_ID_EM_BENCH_MESSAGE_" << m << "_IND(" << 100000 + m << "),info.entry[" << f
                    << "].value," << 16 + 4 * f << ",4\n";
        out << "#MSG_EM_ID_MAPPING\n";
        for (int m = 0; m < 1000; ++m) out << 100000 + m << ',' << m << '\n';
        if (!out.flush()) {
            std::fprintf(stderr, "cannot write %s\n", made.file.c_str());
            std::remove(made.file.c_str());
            made.file.clear();
        }
        return made;
    }();
    return layout.file;
}

long FileSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return static_cast<long>(in.tellg());
}

// Logging as on a device at the default level; nothing reaches stderr.
struct QuietLog {
    QuietLog() {
        __android_log_set_minimum_priority(ANDROID_LOG_SILENT);
        monitorDebugLevel = 6;
    }
};
const QuietLog quiet;

void BM_LoadLayout100kFieldLines(benchmark::State& state) {
    const std::string& path = LargeLayout();
    if (path.empty()) {
        state.SkipWithError("the generated layout could not be written");
        return;
    }
    for (auto _ : state) {
        auto* decoder = new FrameDecoder(path.c_str());
        benchmark::DoNotOptimize(decoder->IsSupportedDEF());
        state.PauseTiming();  // the load is measured, not the release of the tables
        delete decoder;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * FileSize(path));
    state.counters["file_MB"] = static_cast<double>(FileSize(path)) / (1024.0 * 1024.0);
}
BENCHMARK(BM_LoadLayout100kFieldLines)->Unit(benchmark::kMillisecond);

std::vector<uint8_t> PrimitiveFrame(FrameDecoder& decoder, const char* name, size_t len) {
    TRAP_TYPE type = TRAP_TYPE_NONE;
    uint64_t id = 0;
    decoder.GetMsgByString(name, type, id);
    std::vector<uint8_t> frame(len, 0);
    for (int i = 0; i < 4; ++i) frame[4 + i] = static_cast<uint8_t>(id >> (8 * i));
    frame[2] = 1;
    return frame;
}

// Argument: the monitor log level. At 6 (the default) every sixth parse writes the log cache line.
void BM_ParseFrameInfoPrimitive(benchmark::State& state) {
    monitorDebugLevel = static_cast<int32_t>(state.range(0));
    FrameDecoder decoder(kFixture.c_str());
    const std::vector<uint8_t> frame = PrimitiveFrame(decoder, "MSG_ID_EM_ERRC_MOB_MEAS_INTRARAT_INFO_IND", 1200);
    for (auto _ : state) {
        FRAME_INFO info = {};
        benchmark::DoNotOptimize(decoder.ParseFrameInfo(DHL_PRIMITIVE, 1, frame.data(), frame.size(), info));
        benchmark::DoNotOptimize(info);
    }
}
BENCHMARK(BM_ParseFrameInfoPrimitive)->Arg(6)->Arg(7);

void BM_ParseFrameInfoIndexTrace(benchmark::State& state) {
    monitorDebugLevel = static_cast<int32_t>(state.range(0));
    FrameDecoder decoder(kFixture.c_str());
    uint64_t trace = 0;
    decoder.GetTraceIDByString("ERRC_OTA_MSG_TRACE", trace);
    // A 300-byte RRC message behind the OTA block at 16.
    std::vector<uint8_t> frame(16 + 10 + 300, 0x5A);
    const uint8_t head[] = {0, 0, 0, 0, static_cast<uint8_t>(trace), static_cast<uint8_t>(trace >> 8), 0, 0};
    std::copy(head, head + sizeof head, frame.begin());
    const uint8_t block[] = {0x8F, 0x9A, 0x9A, 0x8D, 2, 0, 0x04, 0x10, 0x2C, 0x01};  // global ID 4100, 300 bytes
    std::copy(block, block + sizeof block, frame.begin() + 16);
    for (auto _ : state) {
        FRAME_INFO info = {};
        benchmark::DoNotOptimize(decoder.ParseFrameInfo(DHL_INDEX_TRACE, 1, frame.data(), frame.size(), info));
        benchmark::DoNotOptimize(info);
    }
}
BENCHMARK(BM_ParseFrameInfoIndexTrace)->Arg(6)->Arg(7);

void BM_FieldValueByName(benchmark::State& state) {
    monitorDebugLevel = 6;
    FrameDecoder decoder(kFixture.c_str());
    const std::vector<uint8_t> frame = PrimitiveFrame(decoder, "MSG_ID_EM_ERRC_MOB_MEAS_INTRARAT_INFO_IND", 1200);
    TRAP_TYPE type = TRAP_TYPE_NONE;
    uint64_t id = 0;
    decoder.GetMsgByString("MSG_ID_EM_ERRC_MOB_MEAS_INTRARAT_INFO_IND", type, id);
    for (auto _ : state) {
        int64_t value = 0;
        benchmark::DoNotOptimize(decoder.GetEMFieldVal(id, frame.data(), frame.size(),
                                                       "inter_info.inter_freq[2].inter_cell[5].pci", false, value));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_FieldValueByName);

void BM_MessageIdByName(benchmark::State& state) {
    if (LargeLayout().empty()) {
        state.SkipWithError("the generated layout could not be written");
        return;
    }
    FrameDecoder decoder(LargeLayout().c_str());
    for (auto _ : state) {
        TRAP_TYPE type = TRAP_TYPE_NONE;
        uint64_t id = 0;
        benchmark::DoNotOptimize(decoder.GetMsgByString("MSG_ID_EM_BENCH_MESSAGE_517_IND", type, id));
        benchmark::DoNotOptimize(id);
    }
}
BENCHMARK(BM_MessageIdByName);

}  // namespace

BENCHMARK_MAIN();
