// What a replay did not read, and why, is in its summary: damaged captures (cut, garbage, a patched length),
// a layout that does not match the capture, and inputs that the translators refused. --strict turns damage
// into a failure.
#include <gtest/gtest.h>

#include "replay_tool/ToolRunner.h"

using namespace replay_test;

namespace {

std::string Layout() { return SampleDir() + "/mdm_layout_desc_sample.dat"; }

// The bundled sample's capture up to its garbage: whole frames, each behind a sync word.
struct SoundCapture {
    std::string bytes;
    std::vector<size_t> frameStarts;  // offsets of the frames' sync words, then the end
};

SoundCapture MakeSoundCapture(const TempDir& dir) {
    SoundCapture c;
    const std::string made = MakeSampleCapture(dir);
    EXPECT_FALSE(made.empty());
    const std::string all = ReadFile(made);
    size_t at = 0;
    while (at + 8 <= all.size() && all.compare(at, 4, "\xAC\xDB\xCF\xE5") == 0) {
        c.frameStarts.push_back(at);
        at += 8 + (static_cast<uint8_t>(all[at + 6]) | static_cast<uint8_t>(all[at + 7]) << 8);
    }
    c.frameStarts.push_back(at);
    c.bytes = all.substr(0, at);
    return c;
}

// Bytes that hold no sync word, from a fixed seed.
std::string NoiseBytes(size_t n) {
    std::string bytes;
    uint32_t x = 12345;
    while (bytes.size() < n) {
        x = x * 1103515245u + 12345u;
        const char b = static_cast<char>(x >> 16);
        if (b != '\xAC') bytes += b;
    }
    return bytes;
}

std::string SampleLayoutWith(const std::string& from, const std::string& to) {
    std::string text = ReadFile(Layout());
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

}  // namespace

TEST(CaptureIntegrity, DamagedCapturesAreReportedAndStrictFails) {
    TempDir dir;
    const SoundCapture sound = MakeSoundCapture(dir);
    ASSERT_GE(sound.frameStarts.size(), 13u) << "the sample's frames before its garbage";
    const int frames = static_cast<int>(sound.frameStarts.size()) - 1;
    const std::string framesText = std::to_string(frames), fewerText = std::to_string(frames - 1);
    const size_t eighth = sound.frameStarts[8], tenth = sound.frameStarts[10], eleventh = sound.frameStarts[11];
    const size_t last = sound.frameStarts[frames - 1], end = sound.frameStarts[frames];

    // 60 bytes after the eighth frame that start like a header declaring 65520 bytes, more than follow.
    const std::string garbage = std::string("\x00\x01\xF0\xFF", 4) + NoiseBytes(56);
    std::string patched = sound.bytes;
    patched[tenth + 6] = static_cast<char>(60000 & 0xFF);
    patched[tenth + 7] = static_cast<char>(60000 >> 8);
    struct Case {
        const char* name;
        std::string bytes;
        int frames;
        std::vector<std::string> report;  // lines of the summary
    } const cases[] = {
        {"sound", sound.bytes, frames, {": " + framesText + " frames, " + std::to_string(end) + " bytes, read whole"}},
        {"cut in the last frame", sound.bytes.substr(0, end - 5), frames - 1,
         {": " + fewerText + " frames, " + std::to_string(end - 5) + " bytes, damaged:",
          "frame cut by the end of the capture at offset " + std::to_string(last) + ": " +
              std::to_string(end - 5 - last) + " of " + std::to_string(end - last) + " bytes"}},
        {"garbage in the middle", sound.bytes.substr(0, eighth) + garbage + sound.bytes.substr(eighth), frames,
         {": " + framesText + " frames, " + std::to_string(end + 60) + " bytes, damaged:",
          "garbage skipped at offset " + std::to_string(eighth) + ": 60 bytes (a frame header at " +
              std::to_string(eighth) + " declares 65520 bytes, more than the capture holds)"}},
        {"patched length", patched, frames - 1,
         {": " + fewerText + " frames, " + std::to_string(end) + " bytes, damaged:",
          "garbage skipped at offset " + std::to_string(tenth) + ": " + std::to_string(eleventh - tenth) +
              " bytes (a frame header at " + std::to_string(tenth + 4) + " declares 60000 bytes, more than the capture holds)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "c.dhl", c.bytes);
        const std::vector<std::string> args = {"replay", dir / "c.dhl", "--layout", Layout(), "--format", "hex"};
        const ToolResult r = RunTool(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("frames read      " + std::to_string(c.frames) + " "), std::string::npos) << r.err;
        for (const std::string& line : c.report) EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;

        std::vector<std::string> strict = args;
        strict.push_back("--strict");
        const ToolResult s = RunTool(strict);
        const bool damaged = c.frames != frames || c.bytes.size() != sound.bytes.size();
        EXPECT_EQ(s.status, damaged ? 1 : 0) << s.err;
        EXPECT_EQ(s.err.find("is damaged (--strict)") != std::string::npos, damaged) << s.err;
        EXPECT_EQ(s.out, r.out) << "the KPIs are printed all the same";
    }
}

// A layout with the message ID elsewhere reads every EM frame of the capture with an ID it does not know:
// they are counted, and the replay warns.
TEST(CaptureIntegrity, LayoutThatDoesNotMatchTheCaptureIsNamed) {
    TempDir dir;
    const std::string capture = MakeSampleCapture(dir);
    ASSERT_FALSE(capture.empty());
    const ToolResult matching = RunTool({"replay", capture, "--layout", Layout(), "--format", "json"});
    EXPECT_EQ(matching.status, 0) << matching.err;
    EXPECT_EQ(matching.err.find("unknown IDs"), std::string::npos) << matching.err;
    EXPECT_EQ(matching.err.find("may not match"), std::string::npos) << matching.err;
    // Every primitive frame of the sample carries an EM message the shifted layout does not know.
    const size_t at = matching.err.find("(primitive ");
    ASSERT_NE(at, std::string::npos) << matching.err;
    const std::string primitives = std::to_string(std::stoul(matching.err.substr(at + 11)));

    WriteFile(dir / "shifted.dat", SampleLayoutWith("\nMSG_ID_OFFSET,4,4", "\nMSG_ID_OFFSET,8,4"));
    const ToolResult r = RunTool({"replay", capture, "--layout", dir / "shifted.dat", "--format", "json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("unknown IDs      primitive " + primitives + " of " + primitives +
                         " (message IDs the layout does not know)"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("warning: " + primitives + " of " + primitives + " primitive frames carry message IDs that " +
                         dir / "shifted.dat" + " does not know: the layout may not match the capture"),
              std::string::npos)
        << r.err;
}

// Inputs a KPI takes that made no value (a record too short for its translators) are named per KPI.
TEST(CaptureIntegrity, InputsTakenWithoutAValueAreNamedPerKpi) {
    TempDir dir;
    WriteFile(dir / "short.txt", "time 0\nicd-record 0x7100 1 00\nicd-record 0x7100 1 00\n");
    ASSERT_EQ(RunTool({"capture", dir / "short.txt", dir / "short.dhl"}).status, 0);
    const ToolResult r = RunTool({"replay", dir / "short.dhl", "--layout", Layout(), "--format", "json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    for (const char* kpi : {"cellIdValue", "bandIndicatorValue", "trackingAreaCode"}) {
        const size_t at = r.err.find(std::string("\n    ") + kpi + " ");
        ASSERT_NE(at, std::string::npos) << kpi << "\n" << r.err;
        const std::string line = r.err.substr(at + 1, r.err.find('\n', at + 1) - at - 1);
        EXPECT_NE(line.find("took 2 inputs, made no value"), std::string::npos) << line;
    }
}
