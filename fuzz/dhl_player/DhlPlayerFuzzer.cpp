// The DHL stream player on a fuzzed file, with rewinds. Beyond not crashing: every frame fits a DHL frame
// (1 to 65535 bytes), and a file rewound N times gives exactly N + 1 times the frames of one pass, in
// order (what was read of a frame cut off by the end of the file is dropped at each rewind).
#include <string>
#include <vector>

#include "common/FuzzSupport.h"
#include "libmdmonitor/replay/DHLStreamPlayer.h"

using libmdmonitor::DHLStreamPlayer;

namespace {

struct Frame {
    uint8_t type;
    std::vector<uint8_t> bytes;
    bool operator==(const Frame& o) const { return type == o.type && bytes == o.bytes; }
};

constexpr size_t kMaxFrames = 4096;

std::vector<Frame> Play(const std::string& path, int rewinds) {
    DHLStreamPlayer player;
    std::vector<Frame> frames;
    if (!player.OpenFile(path.c_str(), rewinds)) return frames;
    uint8_t type = 0;
    size_t len = 0;
    while (frames.size() < kMaxFrames) {
        const uint8_t* p = player.GetFrame(type, len);
        if (p == nullptr) break;
        FUZZ_CHECK(len >= 1 && len <= 0xFFFF, "frame of %zu bytes", len);
        frames.push_back({type, std::vector<uint8_t>(p, p + len)});
    }
    player.CloseFile();
    return frames;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int rewinds = 1 + data[0] % 3;
    fuzz::MemoryFile file(data + 1, size - 1);
    const std::vector<Frame> once = Play(file.path(), 0);
    if (once.size() * (rewinds + 1) > kMaxFrames) return 0;
    const std::vector<Frame> again = Play(file.path(), rewinds);
    FUZZ_CHECK(again.size() == once.size() * (rewinds + 1), "%zu frames in one pass, %zu in %d", once.size(),
               again.size(), rewinds + 1);
    for (size_t i = 0; i < again.size(); ++i)
        FUZZ_CHECK(again[i] == once[i % once.size()], "frame %zu differs after a rewind", i);
    return 0;
}
