// The capture description of `mdmi capture`, laid out with the bundled sample layout. Beyond not crashing:
// a description that loads is written whole, the file holds no more frames and garbage runs than the
// description counts, and the frames written (walked strictly, frame header by frame header) are the frames
// the monitor's DHL player reads back, in order.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "common/FuzzSupport.h"
#include "libmdmonitor/replay/DHLStreamPlayer.h"
#include "tools/capture/CaptureDescription.h"
#include "tools/common/DhlWriter.h"

namespace {

const std::string kLayout = MDMI_SOURCE_DIR "/tools/samples/mdm_layout_desc_sample.dat";
std::string g_dir;
// Descriptions that write more are loaded and checked, not written.
constexpr uint64_t kMaxWrittenFrames = 20000;

struct Frame {
    uint8_t type;
    std::vector<uint8_t> bytes;
    bool operator==(const Frame& o) const { return type == o.type && bytes == o.bytes; }
};

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The file as the writer lays it out: each frame is the sync word, header byte 0, type, 16-bit length and
// payload; a garbage run is an empty frame header (four zero bytes) and bytes up to the next sync word.
std::vector<Frame> Walk(const std::vector<uint8_t>& file, uint64_t& runs) {
    static const uint8_t kSync[4] = {0xAC, 0xDB, 0xCF, 0xE5};
    static const uint8_t kEmpty[4] = {0, 0, 0, 0};
    std::vector<Frame> frames;
    size_t at = 0;
    runs = 0;
    while (at < file.size()) {
        FUZZ_CHECK(file.size() - at >= 4, "%zu stray bytes at the end", file.size() - at);
        ++runs;
        if (std::equal(kEmpty, kEmpty + 4, file.begin() + at)) {
            const auto next = std::search(file.begin() + at + 4, file.end(), kSync, kSync + 4);
            at = static_cast<size_t>(next - file.begin());
            continue;
        }
        FUZZ_CHECK(file.size() - at >= 8 && std::equal(kSync, kSync + 4, file.begin() + at) && file[at + 4] == 0,
                   "no frame header at byte %zu", at);
        const size_t len = file[at + 6] | file[at + 7] << 8;
        at += 8;
        FUZZ_CHECK(len > 0 && file.size() - at >= len, "frame of %zu bytes at byte %zu", len, at);
        frames.push_back({file[at - 3], std::vector<uint8_t>(file.begin() + at, file.begin() + at + len)});
        at += len;
    }
    return frames;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLogs(6);
    char dir[] = "/tmp/mdmi-fuzz-capture-XXXXXX";
    FUZZ_CHECK(mkdtemp(dir) != nullptr, "mkdtemp");
    g_dir = dir;
    // Descriptions name it as "layout layout.dat", relative to themselves.
    FUZZ_CHECK(symlink(kLayout.c_str(), (g_dir + "/layout.dat").c_str()) == 0, "layout link");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string description = g_dir + "/d.txt", capture = g_dir + "/c.dhl";
    {
        std::ofstream out(description, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CaptureDescription d;
    if (!d.Load(description, "")) {
        FUZZ_CHECK(d.error().find(description) == 0, "error without the file: %s", d.error().c_str());
        return 0;
    }
    FUZZ_CHECK(d.writes() <= CaptureDescription::kMaxWrites, "%llu frames",
               static_cast<unsigned long long>(d.writes()));
    if (d.writes() > kMaxWrittenFrames) return 0;
    DhlWriter writer;
    FUZZ_CHECK(writer.Open(capture), "%s", writer.error().c_str());
    FUZZ_CHECK(d.Write(writer), "a loaded description does not write: %s", d.error().c_str());
    FUZZ_CHECK(writer.Close(), "%s", writer.error().c_str());

    uint64_t runs = 0;
    const std::vector<Frame> written = Walk(ReadBytes(capture), runs);
    // Garbage runs back to back read as one, so the walk may count fewer than the description.
    FUZZ_CHECK(runs <= d.writes() && written.size() <= d.writes(), "%llu frames and runs written, %llu described", static_cast<unsigned long long>(runs),
               static_cast<unsigned long long>(d.writes()));
    FUZZ_CHECK(writer.frames() == written.size(), "the writer counts %llu frames, the file holds %zu",
               static_cast<unsigned long long>(writer.frames()), written.size());
    libmdmonitor::DHLStreamPlayer player;
    FUZZ_CHECK(player.OpenFile(capture.c_str(), 0) || written.empty(), "player cannot open");
    std::vector<Frame> read;
    uint8_t type = 0;
    size_t len = 0;
    while (const uint8_t* p = player.GetFrame(type, len)) read.push_back({type, std::vector<uint8_t>(p, p + len)});
    player.CloseFile();
    FUZZ_CHECK(read == written, "%zu frames written, %zu read back (or different)", written.size(), read.size());
    return 0;
}
