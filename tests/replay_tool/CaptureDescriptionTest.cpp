// Capture descriptions written as DHL files and read back through the monitor's own player and decoder;
// EM message views over the frames; the AP records file, the time texts and the progress line.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "IcdFrame.h"
#include "libmdmonitor/decoder/FrameDecoder.h"
#include "libmdmonitor/replay/DHLStreamPlayer.h"
#include "replay_tool/ToolRunner.h"
#include "tools/capture/CaptureDescription.h"
#include "tools/common/ApRecordFile.h"
#include "tools/common/DhlWriter.h"
#include "tools/common/InputFile.h"
#include "tools/common/TimeText.h"
#include "tools/layout/LayoutEmMessage.h"
#include "tools/replay/ReplayProgress.h"

using namespace replay_test;
using libmdmonitor::FrameDecoder;

namespace {

std::string Layout() { return SampleDir() + "/mdm_layout_desc_sample.dat"; }

// One frame as the player returned it. The bytes are copied, since the player lives no longer than
// the call to Compose.
struct Frame {
    uint8_t type;
    std::vector<uint8_t> bytes;
};

// Writes the description as a capture; its frames as the monitor's player reads them.
std::vector<Frame> Compose(const TempDir& dir, const std::string& description, std::string* error = nullptr) {
    // The fixed name d.txt matters to the refusal tests, which look for its path and a line number
    // in the error.
    WriteFile(dir / "d.txt", description);
    CaptureDescription capture;
    DhlWriter writer;
    // Stops at the first step that fails, so a description that does not load opens no capture
    // file. Close is part of the chain because a capture counts as written only once it succeeds.
    const bool ok = capture.Load(dir / "d.txt", "") && writer.Open(dir / "c.dhl") && capture.Write(writer) && writer.Close();
    if (error != nullptr) *error = capture.error();
    std::vector<Frame> frames;
    // An empty result can mean a failure or a capture without frames; tests that care must also
    // look at the error.
    if (!ok) return frames;
    libmdmonitor::DHLStreamPlayer player;
    // A gtest ASSERT would need a void function, so a player that does not open is reported here
    // and the run goes on.
    EXPECT_TRUE(player.OpenFile((dir / "c.dhl").c_str(), 0));
    uint8_t type = 0;
    size_t length = 0;
    while (const uint8_t* p = player.GetFrame(type, length)) frames.push_back({type, std::vector<uint8_t>(p, p + length)});
    return frames;
}

// Reads the milliseconds at bytes 2 to 5, low byte first: DC 05 00 00 is 0x5DC, or 1500. The top
// byte is widened to unsigned before its shift so that it cannot run into an int's sign bit. A
// frame too short for the field gives 0.
uint32_t TimeFrameMillis(const Frame& f) {
    return f.bytes.size() < 6 ? 0 : f.bytes[2] | f.bytes[3] << 8 | f.bytes[4] << 16 | static_cast<uint32_t>(f.bytes[5]) << 24;
}

}  // namespace

// Nine frames come out: one for the time line, three ICD frames, two rounds of a time and an EM
// frame, and the raw one. The garbage line adds none, although its ac db opens like the sync word
// and the player has to skip it to find what follows.
TEST(CaptureDescription, WritesEveryKindOfLineAsTheMonitorReadsIt) {
    TempDir dir;
    const std::vector<Frame> frames = Compose(dir, "# a comment\nlayout " + Layout() +
                                                       "\ntime 1.5s\n"
                                                       "icd-record 0x7100 1 01 02\n"
                                                       "icd-event 0x7101 3 aa\n"
                                                       "icd-event-v1 0x7102 4\n"
                                                       "garbage 00 ac db 11\n"
                                                       "repeat 2\n  time +250ms\n  em MSG_ID_EM_L4C_MDMI_RAT_INFO_IND 2 mdmi_rat_info=3\nend\n"
                                                       "frame 1 0badf00d\n");
    // The checks below index up to frames[8], so a wrong count must end the test here.
    ASSERT_EQ(frames.size(), 9u);
    EXPECT_EQ(frames[0].type, 5);
    EXPECT_EQ(TimeFrameMillis(frames[0]), 1500u);

    // The expected frame numbers run 0, 1, 2 across records and events alike. The record's header
    // version of 0 is a filler, as that field is compared for events alone.
    struct Icd {
        bool record;
        uint8_t headerVersion, version;
        uint16_t id, frameNumber;
        std::vector<uint8_t> body;
    } const icd[] = {{true, 0, 1, 0x7100, 0, {1, 2}}, {false, 2, 3, 0x7101, 1, {0xaa}}, {false, 1, 4, 0x7102, 2, {}}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Frame& f = frames[1 + i];
        EXPECT_EQ(f.type, 224);
        IcdFrameView view;
        ASSERT_TRUE(ParseIcdFrame(f.bytes.data(), f.bytes.size(), view));
        EXPECT_EQ(view.isRecord, icd[i].record);
        if (!icd[i].record) {
            EXPECT_EQ(view.headerVersion, icd[i].headerVersion);
        }
        EXPECT_EQ(view.version, icd[i].version);
        EXPECT_EQ(view.id, icd[i].id);
        EXPECT_EQ(view.frameNumber, icd[i].frameNumber);
        // The clock set by "time 1.5s" in microseconds; the time frame before it carries the same
        // moment as 1500 milliseconds.
        EXPECT_EQ(view.timestamp, 1500000u) << "stamped with the clock";
        EXPECT_EQ(std::vector<uint8_t>(view.body, view.body + view.bodyLength), icd[i].body);
    }
    const FrameDecoder* decoder = FrameDecoder::GetInstance(Layout().c_str());
    // Each round of the repeat block is a pair: the time frames are at 4 and 6, the EM frames at 5
    // and 7.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[4 + 2 * i].type, 5);
        // The +250ms is added anew in each round, to the clock the round before left: 1500 + 250 =
        // 1750, then 2000.
        EXPECT_EQ(TimeFrameMillis(frames[4 + 2 * i]), 1750u + 250u * i);
        const Frame& em = frames[5 + 2 * i];
        EXPECT_EQ(em.type, 0);
        LayoutEmMessage view;
        ASSERT_TRUE(view.Bind(*decoder, em.bytes.data(), em.bytes.size()));
        EXPECT_STREQ(view.name(), "MSG_ID_EM_L4C_MDMI_RAT_INFO_IND");
        EXPECT_EQ(view.simIndex(), 2);
        int64_t rat = 0;
        EXPECT_TRUE(view.getInt("mdmi_rat_info", rat));
        EXPECT_EQ(rat, 3);
        EXPECT_FALSE(view.getInt("no_such_field", rat));
        // Without a peer buffer the raw message is the frame.
        size_t length = 0;
        // The same address, not just equal bytes: the view points into the frame, so the frame
        // must outlive it.
        EXPECT_EQ(view.raw(length), em.bytes.data());
        EXPECT_EQ(length, em.bytes.size());
    }
    // The number on a frame line becomes the frame type and the hex digits its bytes, with nothing
    // added around them.
    EXPECT_EQ(frames[8].type, 1);
    EXPECT_EQ(frames[8].bytes, (std::vector<uint8_t>{0x0b, 0xad, 0xf0, 0x0d}));
}

// Messages with a peer buffer behind a header (PEER_INFO) and without one (PEER_INFO_WITHOUT_HEADER), and
// every SIM: the view gives back what the description put in.
TEST(CaptureDescription, EmMessagesRoundTripThroughTheLayout) {
    // The field values are chosen with the top bit of 32 set, where signed and unsigned readings
    // differ, except for the plain pkt_count.
    struct Case {
        const char* line;
        const char* name;
        int sim;
        const char* field;
        int64_t value;
        std::vector<uint8_t> peer;
    } const cases[] = {
        {"em MSG_ID_EM_LTECSR_RTP_OTA_MSG_IND 0 dir=1 payload_len=3 ssrc=0xfffffffe peer=a1b2c3", "MSG_ID_EM_LTECSR_RTP_OTA_MSG_IND",
         0, "ssrc", 0xfffffffe, {0xa1, 0xb2, 0xc3}},
        {"em MSG_ID_IPCORE_DL_PKT_IND 1 pkt_count=7 peer=4500", "MSG_ID_IPCORE_DL_PKT_IND", 1, "pkt_count", 7, {0x45, 0x00}},
        {"em MSG_ID_EM_IMC_SIP_INFO_IND 3 response_code=-1 peer=00", "MSG_ID_EM_IMC_SIP_INFO_IND", 3, "response_code", -1, {0}},
    };
    const FrameDecoder* decoder = FrameDecoder::GetInstance(Layout().c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TempDir dir;
        const std::vector<Frame> frames = Compose(dir, "layout " + Layout() + "\n" + c.line + "\n");
        ASSERT_EQ(frames.size(), 1u);
        LayoutEmMessage view;
        ASSERT_TRUE(view.Bind(*decoder, frames[0].bytes.data(), frames[0].bytes.size()));
        EXPECT_STREQ(view.name(), c.name);
        EXPECT_EQ(view.simIndex(), c.sim);
        int64_t v = 0;
        ASSERT_TRUE(view.getInt(c.field, v));
        // Compares the low 32 bits, so the result does not hang on how the field is widened to 64
        // bits: -1 and 4294967295 are the same here.
        EXPECT_EQ(static_cast<uint32_t>(v), static_cast<uint32_t>(c.value));
        size_t length = 0;
        const uint8_t* raw = view.raw(length);
        ASSERT_NE(raw, nullptr);
        // With a peer buffer the raw message is the peer's bytes alone, without the header that
        // may stand before them.
        EXPECT_EQ(std::vector<uint8_t>(raw, raw + length), c.peer);
        // A field's bytes, at most as many as asked for.
        const uint8_t* buf = view.getBuf(c.field, 2, length);
        ASSERT_NE(buf, nullptr);
        // Two bytes were asked for, and each field used here has at least that many.
        EXPECT_EQ(length, 2u);
    }
}

TEST(CaptureDescription, RefusesWhatItCannotWriteNamingTheLine) {
    const std::string layout = "layout " + Layout() + "\n";
    // The numbers sit just past a limit: 0x100000000 is 4294967296, one more than four bytes hold,
    // SIM 4 follows the last SIM, and frame type 256 does not fit a byte. A missing 'end' is
    // reported at its 'repeat', not at the end of the file. For the missing layout file only the
    // line number is expected.
    struct Case {
        std::string text;
        std::string message;
    } const cases[] = {
        {"time 0\nem MSG_ID_EM_L4C_MDMI_RAT_INFO_IND 0\n", ":2: an em line needs a layout"},
        {layout + "em MSG_NOPE 0\n", ":2: the layout has no EM message MSG_NOPE"},
        {layout + "em MSG_ID_EM_L4C_MDMI_RAT_INFO_IND 0 nope=1\n", ":2: MSG_ID_EM_L4C_MDMI_RAT_INFO_IND has no field nope"},
        {layout + "em MSG_ID_EM_L4C_MDMI_RAT_INFO_IND 0 mdmi_rat_info=0x100000000\n", ":2: 4294967296 does not fit the 4-byte field"},
        {layout + "em MSG_ID_EM_L4C_MDMI_RAT_INFO_IND 4\n", ":2: expected: em NAME SIM"},
        {layout + "em MSG_ID_EM_L4C_MDMI_RAT_INFO_IND 0 peer=00\n", ":2: MSG_ID_EM_L4C_MDMI_RAT_INFO_IND has no peer buffer"},
        {"time soon\n", ":1: expected: time TIME"},
        {"frame 256 00\n", ":1: expected: frame TYPE"},
        {"frame 0\n", ":1: a frame carries 1 to 65535 bytes"},
        {"icd-record 0x7100 1 0g\n", ":1: malformed hex bytes"},
        {"time 0\nrepeat 3\ntime +1\n", ":2: 'repeat' without 'end'"},
        {"end\n", ":1: 'end' without 'repeat'"},
        {"garbage 00 ac db cf e5\n", ":1: garbage must not hold the sync word"},
        {"layout none.dat\n", ":1: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TempDir dir;
        std::string error;
        EXPECT_TRUE(Compose(dir, c.text, &error).empty());
        // The path is joined before the message is appended, so this looks for the full path of
        // d.txt followed by ":LINE: " and the reason.
        EXPECT_NE(error.find(dir / "d.txt" + c.message), std::string::npos) << error;
    }
}

// Repeat blocks: nested at most kMaxRepeatDepth deep, and at most kMaxWrites frames in all, each refused at
// the line that goes past it before anything is written; a block that writes nothing costs nothing however
// often it repeats. (Found by fuzzing: 10,000 nested blocks overflowed the stack, huge counts ran forever.)
TEST(CaptureDescription, RepeatBlocksAreBoundedInDepthAndInFrames) {
    auto nested = [](size_t depth, const std::string& inner) {
        std::string text;
        for (size_t i = 0; i < depth; ++i) text += "repeat 1\n";
        text += inner;
        for (size_t i = 0; i < depth; ++i) text += "end\n";
        return text;
    };
    // The expected messages spell out 64 and 100000000, so a change to either bound must be made
    // in those texts too.
    const size_t limit = CaptureDescription::kMaxRepeatDepth;
    struct Case {
        const char* what;
        std::string text;
        std::string message;  // "" : the description is written
        size_t frames;
    } const cases[] = {
        {"as deep as allowed", nested(limit, "time 1\n"), "", 1},
        {"one level deeper", nested(limit + 1, "time 1\n"), ":" + std::to_string(limit + 1) + ": repeat blocks nest at most 64 deep", 0},
        {"10,000 levels", nested(10000, "time 1\n"), ":" + std::to_string(limit + 1) + ": repeat blocks nest at most 64 deep", 0},
        {"a huge count around nothing", "repeat 1000000000000\nend\ntime 1\n", "", 1},
        {"nested huge counts around nothing", "repeat 4294967296\nrepeat 4294967296\nend\nend\ntime 1\n", "", 1},
        {"two nested counts of 2^32", "time 0\nrepeat 4294967296\nrepeat 4294967296\ntime +1\nend\nend\n",
         ":3: the description writes more than 100000000 frames", 0},
        {"garbage counts as a frame", "repeat 1000000000000\ngarbage 00\nend\n", ":1: the description writes more than 100000000 frames", 0},
        {"blocks that add up past the bound", "repeat 60000000\ntime +1\nend\nrepeat 60000000\ntime +1\nend\n",
         ":4: the description writes more than 100000000 frames", 0},
        {"a count that wraps 64 bits", "repeat 4294967296\nrepeat 4294967296\nrepeat 2\ntime 1\nend\nend\nend\n",
         ":2: the description writes more than 100000000 frames", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string error;
        const auto started = std::chrono::steady_clock::now();
        const std::vector<Frame> frames = Compose(dir, c.text, &error);
        // Catches a count that is really looped over: even an empty block repeated 10^12 times
        // would take far longer than this.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        if (c.message.empty()) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(frames.size(), c.frames);
        } else {
            EXPECT_TRUE(frames.empty());
            EXPECT_NE(error.find(dir / "d.txt" + c.message), std::string::npos) << error;
        }
    }
}

// The positions frames are built with come from what the monitor's decoder loaded: a layout line longer than
// the decoder's line buffer is read as the decoder cuts it, not whole. (Found by fuzzing: the tools read the
// SIM field position below as unusable, the monitor as offset 2, size 1.)
TEST(CaptureDescription, EmFramesFollowTheDecodersReadingOfLongLayoutLines) {
    TempDir dir;
    std::string layout = ReadFile(Layout());
    const std::string line = "SIM_IDX_OFFSET,2,1\n";
    const size_t at = layout.find(line);
    // If the sample layout no longer has this line, the replacement below would have nothing to
    // act on.
    ASSERT_NE(at, std::string::npos);
    std::string longLine = "SIM_IDX_OFFSET,2,1";
    // Pads the 18 characters to kLineBufferSize - 1, which leaves room for the terminating zero in
    // the decoder's buffer. The 7 that follows is then the first character the decoder does not
    // see on this line.
    longLine += std::string(FrameDecoder::kLineBufferSize - 1 - longLine.size(), ' ');
    longLine += "7\n";  // beyond the decoder's buffer: not part of the line it reads
    // Both the old line and the new one include their newline, so the lines around it stay as they
    // were.
    layout.replace(at, line.size(), longLine);
    WriteFile(dir / "long.dat", layout);
    const FrameDecoder* decoder = FrameDecoder::GetInstance((dir / "long.dat").c_str());
    // Shows that the decoder accepts the overlong line before anything is built on it; a failure
    // later is then about where the SIM is put.
    ASSERT_TRUE(decoder->IsLoaded());

    // The layout is given by bare name and has to be found beside the description, in the
    // temporary directory.
    const std::vector<Frame> frames = Compose(dir, "layout long.dat\nem MSG_ID_EM_L4C_MDMI_RAT_INFO_IND 2 mdmi_rat_info=3\n");
    ASSERT_EQ(frames.size(), 1u);
    LayoutEmMessage view;
    ASSERT_TRUE(view.Bind(*decoder, frames[0].bytes.data(), frames[0].bytes.size()));
    // Holds only if the writer and the view place the SIM at the same position.
    EXPECT_EQ(view.simIndex(), 2);
    int64_t rat = 0;
    ASSERT_TRUE(view.getInt("mdmi_rat_info", rat));
    EXPECT_EQ(rat, 3);
}

// The host's input lines take an EM message only for one of the four SIMs: translators keep per-SIM state
// indexed by it. (Found by fuzzing: any number was taken as the SIM.)
TEST(HostInputLine, EmMessagesNameOneOfTheFourSims) {
    // 4294967296 is 2^32, which would turn into SIM 0 if it were cut to 32 bits before the range
    // check.
    struct Case {
        const char* line;
        bool taken;
    } const cases[] = {
        {"em MSG_ID_EM_L4C_MDMI_RAT_INFO_IND 0 mdmi_rat_info=3", true},
        {"em MSG_ID_EM_L4C_MDMI_RAT_INFO_IND 3", true},
        {"em MSG_ID_EM_L4C_MDMI_RAT_INFO_IND 4", false},
        {"em MSG_ID_EM_L4C_MDMI_RAT_INFO_IND -1", false},
        {"em MSG_ID_EM_L4C_MDMI_RAT_INFO_IND 4294967296", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        HostInput input;
        std::string why;
        EXPECT_EQ(ParseHostInputLine(c.line, input, why), c.taken) << why;
        if (c.taken) {
            // Must come before the next two lines, which go through the pointer.
            ASSERT_NE(input.em, nullptr);
            EXPECT_GE(input.em->simIndex(), 0);
            EXPECT_LE(input.em->simIndex(), 3);
        } else {
            // The reason has to name the permitted range, for the negative and the huge number
            // just as for 4.
            EXPECT_NE(why.find("SIM 0 to 3"), std::string::npos) << why;
        }
    }
}

TEST(TimeText, ReadsUnitsAndRefusesTheRest) {
    // A bare number is in milliseconds, so 1500 gives 1500000 microseconds. 1.0005ms would be
    // 1000.5 microseconds and is refused rather than rounded, while 0.0005s is exactly 500. The
    // long number of seconds is 2^64 - 1, which overflows once multiplied by 1000000.
    struct Case {
        const char* text;
        bool ok;
        uint64_t micros;
    } const cases[] = {
        {"1500", true, 1500000}, {"1500ms", true, 1500000}, {"1.5s", true, 1500000}, {"250us", true, 250},
        {"0.0005s", true, 500},  {".5s", true, 500000},     {"1.5", true, 1500},     {"0", true, 0},
        {"", false, 0},          {"-1", false, 0},          {"10m", false, 0},       {"s", false, 0},
        {"1.0005ms", false, 0},  {"1.2.3", false, 0},       {"18446744073709551615s", false, 0},
    };
    for (const Case& c : cases) {
        uint64_t micros = 0;
        EXPECT_EQ(ParseTimeText(c.text, micros), c.ok) << c.text;
        // The output is compared for accepted texts alone; the zeros in the refused rows say
        // nothing about what is left in it.
        if (c.ok) {
            EXPECT_EQ(micros, c.micros) << c.text;
        }
    }
    // 1420070400 seconds is the start of 2015, and the remaining 1500250 microseconds are the
    // 1.500250 s. The six decimals are written out in full.
    EXPECT_EQ(FormatUtcMicros(1420070401500250ull), "2015-01-01T00:00:01.500250Z");

    // Noon at +02:00 is the same moment as 10:00Z. Midnight at +01:00 on the first day of 1970
    // lies an hour before the epoch, which an unsigned count cannot hold. Seven decimals are finer
    // than a microsecond, and a time without a zone is refused rather than taken as UTC.
    const Case iso[] = {
        {"2024-05-01T10:00:00Z", true, 1714557600000000},     {"2024-05-01T10:00Z", true, 1714557600000000},
        {"2024-05-01T12:00:00+02:00", true, 1714557600000000}, {"2024-05-01T10:00:00.5Z", true, 1714557600500000},
        {"2024-02-29T00:00:00Z", true, 1709164800000000},     {"1970-01-01T00:00:00Z", true, 0},
        {"2023-02-29T00:00:00Z", false, 0},                   {"2024-05-01T10:00:00", false, 0},
        {"2024-05-01 10:00:00Z", false, 0},                   {"2024-13-01T10:00:00Z", false, 0},
        {"2024-05-01T24:00:00Z", false, 0},                   {"2024-05-01T10:00:00.1234567Z", false, 0},
        {"1970-01-01T00:00:00+01:00", false, 0},              {"2024-05-01T10:00:00Zjunk", false, 0},
    };
    for (const Case& c : iso) {
        uint64_t micros = 0;
        EXPECT_EQ(ParseIsoTime(c.text, micros), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(micros, c.micros) << c.text;
        }
    }
}

// The progress line: how far (reaching 100% at the end), frames a second and the time left once the rate
// is known, and nothing when the size of the captures is not known.
TEST(ReplayProgressLine, ShowsHowFarTheRateAndTheTimeLeft) {
    char* text = nullptr;
    size_t size = 0;
    // The text and size are valid only after the stream is flushed or closed, and the buffer must
    // then be freed by the caller.
    std::FILE* err = open_memstream(&text, &size);
    ASSERT_NE(err, nullptr);
    {
        // The flag says whether to show anything, and 1000 is the size of the captures in bytes.
        // These objects live in an inner block so that they are gone before the stream they write
        // to is closed.
        ReplayProgress sized(err, true, 1000);
        // Draw takes frames, bytes read and KPIs, in that order; the percentage comes from the
        // bytes, not the frames.
        sized.Draw(10, 0, 5);
        // Gives the line enough elapsed time to work out a rate. The first draw comes too early
        // for one and shows none.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        // 250 of 1000 bytes is the 25% looked for below. At about 0.6 s for a quarter, some 1.8 s
        // remain.
        sized.Draw(2000, 250, 40);
        sized.Draw(8000, 1000, 90);
        sized.Clear();
        // A total of 0 stands for an unknown size.
        ReplayProgress stream(err, true, 0);
        stream.Draw(7, 123, 1);
        ReplayProgress hidden(err, false, 1000);
        hidden.Draw(1, 1, 1);
        hidden.Clear();
    }
    std::fclose(err);
    const std::string shown(text, size);
    std::free(text);
    // Position 0: the first draw is the very first thing written, and it ends right after the
    // KPIs, without a rate.
    EXPECT_EQ(shown.find("\r10 frames (0%), 5 KPIs\033[K"), 0u) << shown;
    // A quarter of the bytes in 0.6 s or a little more: three times that left.
    const size_t quarter = shown.find("\r2000 frames (25%), 40 KPIs, ");
    ASSERT_NE(quarter, std::string::npos) << shown;
    // Matches a time left from 0:00 to 0:09, which leaves room for a slow machine: the quarter
    // could take up to about 3 s.
    const size_t rate = shown.find(" frames/s, 0:0", quarter);
    ASSERT_NE(rate, std::string::npos) << shown;
    const std::string left = " left\033[K";
    // The text found is 14 characters long and ends in the tens digit of the seconds. Adding 15
    // also steps over the units digit, which is not fixed, to where " left" begins.
    EXPECT_EQ(shown.compare(rate + 15, left.size(), left), 0) << shown;
    EXPECT_NE(shown.find("\r8000 frames (100%), 90 KPIs, "), std::string::npos) << shown;
    // The bare return and erase in front come from Clear, so this also checks that the cleared
    // line is gone before the next one starts.
    EXPECT_NE(shown.find("\r\033[K\r7 frames, 1 KPIs\033[K"), std::string::npos) << "no percentage for a stream: " << shown;
    EXPECT_EQ(shown.find("\r1 frames"), std::string::npos) << "nothing drawn when hidden";
}

TEST(ApRecordFile, ReadsTimesSimsAndInputsInOrder) {
    TempDir dir;
    // Mixes a comment, a blank line, a CRLF ending, a time with a unit and one without, and a
    // record with sim= between two that lack it.
    WriteFile(dir / "ap.txt", "# header\n\n0 plugin 1\r\n1.5s sim=2 ap 21 1 01000000\n1500 ap 0 2\n");
    ApRecordFile file;
    ASSERT_TRUE(file.Open(dir / "ap.txt"));
    TimedApRecord r;
    ASSERT_TRUE(file.Next(r));
    EXPECT_EQ(r.timeMicros, 0u);
    EXPECT_EQ(r.input.source, KPI_SOURCE_PLUGIN);
    EXPECT_EQ(r.input.id, 1u);
    EXPECT_EQ(r.input.line, 3);
    ASSERT_TRUE(file.Next(r));
    EXPECT_EQ(r.timeMicros, 1500000u);
    EXPECT_EQ(r.sim, 2);
    EXPECT_EQ(r.input.source, KPI_SOURCE_AP);
    // The argument 1 becomes a four-byte number, low byte first, while the eight hex digits are
    // taken as bytes in the order written. Both happen to give 01 00 00 00.
    EXPECT_EQ(r.input.bytes, (std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 0, 0}));
    ASSERT_TRUE(file.Next(r));
    EXPECT_EQ(r.input.id, 0u);
    EXPECT_EQ(r.input.bytes, (std::vector<uint8_t>{2, 0, 0, 0}));
    EXPECT_FALSE(file.Next(r));
    // Next returns false at the end of the file as well as on a bad line; failed() is what tells
    // the two apart.
    EXPECT_FALSE(file.failed());

    WriteFile(dir / "bad.txt", "0 sim=4 ap 21 1\n");
    ApRecordFile bad;
    // Opening succeeds even though the only line is bad, because lines are checked as Next reaches
    // them.
    ASSERT_TRUE(bad.Open(dir / "bad.txt"));
    EXPECT_FALSE(bad.Next(r));
    EXPECT_TRUE(bad.failed());
    EXPECT_EQ(bad.error(), dir / "bad.txt" + ":1: sim= takes 0 to 3");
}
