// Bytes a second through the DHLStreamPlayer beside read() of the same file in 64 KiB pieces: a clean
// capture of 38-byte frames (sync word, header, 30 payload bytes), and 8 MB of garbage without a sync word
// ahead of one frame. RATIO lines give the player's rate over read()'s.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/PlainFiles.h"
#include "bench/common/RatioReport.h"
#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/replay/DHLStreamPlayer.h"

namespace {

// Builds two capture files in /tmp on first use and times two ways of consuming each: frame by
// frame through the player, and by plain reads. Both sides of a pair share one file, so they cover
// the same bytes in the same process. Each benchmark publishes its rate as items a second, which
// the reporter collects and main divides once the run is over.
constexpr size_t kFileBytes = 8u << 20;

void AppendFrame(std::vector<uint8_t>& file, uint8_t type, size_t payload) {
    // The length goes low byte first in two bytes, so 30 is written as 1E 00 and a payload must
    // stay below 65536.
    const uint8_t head[] = {0xAC, 0xDB, 0xCF, 0xE5, 0x00, type, static_cast<uint8_t>(payload),
                            static_cast<uint8_t>(payload >> 8)};
    file.insert(file.end(), head, head + sizeof head);
    for (size_t i = 0; i < payload; ++i) file.push_back(static_cast<uint8_t>(i * 7));
}

struct File {
    std::string path;
    size_t size = 0;
    File(const char* name, const std::vector<uint8_t>& bytes) : size(bytes.size()) {
        // The process id keeps benchmarks running at the same time from overwriting each other's
        // files.
        path = std::string("/tmp/mdmi-dhl-bench-") + std::to_string(getpid()) + "-" + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::exit(1);
        std::fclose(f);
    }
    ~File() { std::remove(path.c_str()); }
};

const File& Clean() {
    // Built once, at the first call, and removed at normal exit. Whole frames are appended until
    // the size is reached: 220753 frames of 38 bytes, 8388614 bytes.
    static const File file("clean", [] {
        std::vector<uint8_t> b;
        while (b.size() < kFileBytes) AppendFrame(b, 0, 30);
        return b;
    }());
    return file;
}

const File& Garbage() {
    static const File file("garbage", [] {
        std::vector<uint8_t> b;
        uint32_t x = 12345;
        while (b.size() < kFileBytes) {
            x = x * 1103515245u + 12345u;
            const uint8_t v = static_cast<uint8_t>(x >> 16);
            // No 0xAC, the sync word's first byte, is left in the garbage, so the first sync word
            // is that of the frame appended at the end. The fixed seed gives the same bytes in
            // every run.
            b.push_back(v == 0xAC ? 0xAD : v);
        }
        AppendFrame(b, 5, 30);
        return b;
    }());
    return file;
}

void Play(benchmark::State& state, const File& file) {
    libmdmonitor::monitorDebugLevel = ANDROID_LOG_SILENT;
    for (auto _ : state) {
        // Lives for one iteration only, so standard output is back before the benchmark's report
        // is printed.
        mdmi_bench::QuietStdout quiet;
        libmdmonitor::DHLStreamPlayer player;
        player.OpenFile(file.path.c_str(), 0);
        uint8_t type = 0;
        size_t len = 0;
        uint64_t sum = 0;
        while (const uint8_t* p = player.GetFrame(type, len)) sum += p[0] + len;
        benchmark::DoNotOptimize(sum);
        player.CloseFile();
    }
    // Bytes are counted as items because RatioReporter keeps only items_per_second; a
    // bytes-processed figure would leave the ratio at 0.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * file.size));
}

void Read(benchmark::State& state, const File& file) {
    std::vector<uint8_t> buffer(libmdmonitor::DHLStreamPlayer::kReadBufferSize);
    for (auto _ : state) {
        benchmark::DoNotOptimize(mdmi_bench::ReadWholeFile(file.path, buffer));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * file.size));
}

void BM_PlayerCleanFrames(benchmark::State& state) { Play(state, Clean()); }
void BM_ReadCleanFrames(benchmark::State& state) { Read(state, Clean()); }
void BM_PlayerGarbage(benchmark::State& state) { Play(state, Garbage()); }
void BM_ReadGarbage(benchmark::State& state) { Read(state, Garbage()); }
BENCHMARK(BM_PlayerCleanFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadCleanFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlayerGarbage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadGarbage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // UseRealTime adds "/real_time" to the names, and these must match exactly or the ratio prints
    // 0.000. A value of 0.5 means the player runs at half the plain read's rate.
    return mdmi_bench::RunWithRatios(
        argc, argv, {},
        {{"dhl_player_clean_38_byte_frames_vs_read", {"BM_PlayerCleanFrames/real_time", "BM_ReadCleanFrames/real_time"}},
         {"dhl_player_garbage_vs_read", {"BM_PlayerGarbage/real_time", "BM_ReadGarbage/real_time"}}});
}
