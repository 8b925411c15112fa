// Random and truncated frames through every accessor, and random layout files through the loader. Frames
// live in buffers of exactly their length, so the sanitizer build catches any read past the end; every
// pointer handed back must lie inside the frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "decoder/DecoderTestSupport.h"
#include "libmdmonitor/decoder/FrameDecoder.h"

using namespace libmdmonitor;

namespace {

// A fixed seed gives the same draws on each run, so a failure can be repeated. Adding or removing
// a single rng() call shifts all later draws.
constexpr uint64_t kSeed = 0x5EEDC0DE2026ULL;
constexpr int kFrames = 4000;
constexpr int kLayouts = 150;

// Ordinary entries sit beside extreme ones: a 3-byte field, a size of 4000000000, offsets past the
// longest frame and a negative peer offset. The offset of "far" is 2^64 - 2, so adding its size of
// 4 in 64 bits would wrap to 2.
const std::string kLayout =
    "#OTA_INFO\nOTA_TRACE_ID_OFFSET,4,4\nOTA_SIM_IDX_OFFSET,2,1\n"
    "T(100),OTA_MSG_OFFSET,16\nT(100),f1,12,1\nT(100),f8,40,8\nFAR(101),OTA_MSG_OFFSET,100000\nFAR(101),f,99999,2\n"
    "#GLOBAL_ID\nG1(1)\nG2(258)\nG3(4100)\n"
    "#MSG_INFO\nMSG_ID_OFFSET,4,4\nSIM_IDX_OFFSET,2,1\n"
    "M(77),a,16,1\nM(77),b,17,2\nM(77),c,20,4\nM(77),d,24,8\nM(77),odd,28,3\nM(77),huge,30,4000000000\n"
    "M(77),far,18446744073709551614,4\n"
    "#SIM2_INFO\n1\n#SIM4_INFO\n3\n"
    "#PEER_INFO\nMSG_PEERSIZE_OFFSET,12,2\nMSG_PEER_HEADER_SIZE,8\nP(80),PEER_OFFSET,24\nNEG(83),PEER_OFFSET,-16\n"
    "#PEER_INFO_WITHOUT_HEADER\nIP(81),PEER_OFFSET,16\nIPFAR(82),PEER_OFFSET,70000\n";

// The IDs match the entries of kLayout, except 999 and 555, which it does not define; they
// exercise the lookup of an unknown ID.
const uint64_t kMessages[] = {77, 80, 81, 82, 83, 999};
const uint64_t kTraces[] = {100, 101, 555};
const char* const kFields[] = {"a", "b", "c", "d", "odd", "huge", "far", "f1", "f8", "f", "none"};

// A pointer and length handed back by an accessor must lie inside the frame.
void ExpectInside(const uint8_t* p, uint64_t n, const std::vector<uint8_t>& frame, size_t len) {
    // Null means the accessor declined, which is a valid answer for a random frame.
    if (p == nullptr) return;
    // The order matters: each check makes the next subtraction valid. In a 20-byte frame a pointer
    // at offset 18 leaves 2 bytes, so n = 4 fails. Comparing with the remainder, instead of adding
    // n to the offset, also catches an n so large that the sum would wrap.
    ASSERT_GE(p, frame.data());
    ASSERT_LE(static_cast<uint64_t>(p - frame.data()), len);
    ASSERT_LE(n, len - static_cast<size_t>(p - frame.data()));
}

// How often the deep paths were reached, so that the random frames are known to get past the checks.
struct Reached {
    int ota = 0;
    int rawOta = 0;
    int ipBlock = 0;
    int peer = 0;
};

void EveryAccessor(FrameDecoder& d, const std::vector<uint8_t>& frame, size_t len, std::mt19937_64& rng,
                   Reached& reached) {
    // An empty frame is passed as a null pointer with length 0, so the accessors must cope with
    // that as well.
    const uint8_t* data = frame.empty() ? nullptr : frame.data();
    FRAME_INFO info = {};
    for (uint8_t type : {uint8_t{0}, uint8_t{1}, uint8_t{5}, static_cast<uint8_t>(rng())}) {
        info = {};
        if (d.ParseFrameInfo(type, rng(), data, len, info) && type == DHL_INDEX_TRACE) ++reached.ota;
    }
    for (int t = 0; t <= 9; ++t) d.ParseTrapInfo(static_cast<TRAP_TYPE>(t), 0, data, len, info);

    uint64_t u64 = 0;
    uint32_t u32 = 0;
    int64_t s64 = 0;
    d.GetMsgID(data, len, u64);
    d.GetMsgSIMIdx(data, len, u32);
    d.GetOTATraceID(data, len, u64);
    d.GetOTASIMIdx(data, len, u32);
    // Sizes 0 and 9 lie just outside the 1 to 8 bytes that a 64-bit result can hold.
    for (size_t n = 0; n <= 9; ++n) d.GetValueFromBuffer(data, len, n, (rng() & 1) != 0, s64);

    for (uint64_t trace : kTraces) {
        d.GetOTAOffset(trace, data, len, u64, true);
        d.GetOTAOffset(trace, data, len, u64, false);
        d.GetOTAGlobalID(trace, data, len, u64, true);
        d.GetOTAGlobalID(trace, data, len, u64, false);
        uint64_t rawLen = 0;
        const uint8_t* raw = d.GetOTARawData(rawLen, trace, data, len);
        reached.rawOta += raw != nullptr;
        ExpectInside(raw, rawLen, frame, len);
        for (const char* field : kFields) {
            size_t outLen = 0;
            d.GetTraceFieldVal(trace, data, len, field, (rng() & 1) != 0, s64);
            ExpectInside(d.GetTraceFieldBuf(trace, data, len, field, rng() % 5000, outLen), outLen, frame, len);
        }
    }
    for (uint64_t msg : kMessages) {
        for (const char* field : kFields) {
            size_t outLen = 0;
            d.GetEMFieldVal(msg, data, len, field, (rng() & 1) != 0, s64);
            // One request in eight asks for SIZE_MAX bytes, where offset plus count would
            // overflow; many of the others also exceed the frame, which has at most 511 bytes.
            const size_t count = (rng() & 7) == 0 ? SIZE_MAX : rng() % 5000;
            ExpectInside(d.GetEMFieldBuf(msg, data, len, field, count, outLen), outLen, frame, len);
        }
        d.GetMsgPeerBufSize(msg, data, len, u32);
        uint64_t peerLen = 0;
        const uint8_t* peer = d.GetMsgPeerBufferData(peerLen, msg, data, len);
        reached.peer += peer != nullptr;
        ExpectInside(peer, peerLen, frame, len);
        // The indexes include negative ones and 7, which is past the five blocks RandomFrame
        // writes at most. The output pair is checked only when the call reports success.
        for (int type = 0; type <= 3; ++type)
            for (int index : {-1, 0, 1, 2, 7, INT32_MIN}) {
                const uint8_t* out = nullptr;
                size_t outLen = 0;
                if (d.GetIPDataWithDataTypeAndIndex(msg, static_cast<R8_DATA_TYPE>(type), index, data, len, &out,
                                                    outLen)) {
                    ++reached.ipBlock;
                    ExpectInside(out, outLen, frame, len);
                }
            }
    }
}

// Random bytes, with the structure the decoder looks for sprinkled in often enough to reach deep paths.
std::vector<uint8_t> RandomFrame(std::mt19937_64& rng) {
    // One frame in four may reach 511 bytes; the rest stay below 96, and some are empty, so that
    // fields are often cut off by the end.
    const size_t len = (rng() & 3) == 0 ? rng() % 512 : rng() % 96;
    std::vector<uint8_t> frame(len);
    for (auto& b : frame) b = static_cast<uint8_t>(rng());
    // Writes little-endian and drops whatever falls behind the end, so callers need no bounds
    // check of their own.
    auto put = [&frame](size_t at, size_t n, uint64_t v) {
        for (size_t i = 0; i < n && at + i < frame.size(); ++i) frame[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // Offset 4 is where kLayout places both the message ID and the trace ID. The 6 and 3 are the
    // sizes of the two arrays and must follow them.
    if (rng() & 1) put(4, 4, (rng() & 1) ? kMessages[rng() % 6] : kTraces[rng() % 3]);
    // The peer size may exceed the frame length by up to 15, to test a size field that promises
    // too much.
    if (rng() & 1) put(12, 2, rng() % (len + 16));
    // The length test keeps len - 3 from being zero or wrapping around. The first four bytes
    // always fit; the two fields after them may be clipped.
    if (len >= 4 && (rng() & 1)) {
        const size_t at = rng() % (len - 3);
        put(at, 4, 0x8D9A9A8F);
        put(at + 4, 2, (rng() & 1) ? (size_t{1} << (rng() % 4)) : rng() % 16);
        put(at + 6, 2, (rng() & 1) ? 4100 : rng());
    }
    if (rng() & 1) {  // a block chain at the IP and peer offsets
        // These are the peer offsets of IP(81) and P(80) in kLayout. The second chain may
        // overwrite part of the first.
        for (size_t at : {size_t{16}, size_t{24}}) {
            size_t pos = at;
            for (int b = 0; b < 5 && pos + 4 <= len; ++b) {
                // The step is a 4-byte header plus the block length: length 10 at offset 16 puts
                // the next header at 30. Only the header has to fit, so the last block may claim
                // bytes beyond the frame.
                const size_t blockLen = rng() % 24;
                put(pos, 2, blockLen);
                put(pos + 2, 1, b == 0 ? 0 : (b % 2 == 1 ? 1 : 2));
                pos += 4 + blockLen;
            }
        }
    }
    return frame;
}

TEST(DecoderFuzz, RandomAndTruncatedFramesStayInside) {
    decoder_test::TempDir dir;
    const std::string path = dir.Write("mdm_layout_desc_fuzz.dat", kLayout);
    FrameDecoder unit(path.c_str());
    FrameDecoder shipped(decoder_test::FixturePath().c_str());
    std::mt19937_64 rng(kSeed);
    decoder_test::VerboseMonitorLog log;  // formatting of every message is exercised too
    Reached reached;
    for (int i = 0; i < kFrames; ++i) {
        // Most rounds run silenced (no formatting), some with every message formatted and captured.
        libmdmonitor::monitorDebugLevel = (i % 8 == 0) ? 2 : 7;
        const std::vector<uint8_t> frame = RandomFrame(rng);
        for (FrameDecoder* d : {&unit, &shipped}) {
            EveryAccessor(*d, frame, frame.size(), rng, reached);
            // Each truncation in a buffer of exactly its length.
            const size_t cut = frame.empty() ? 0 : rng() % frame.size();
            const std::vector<uint8_t> truncated(frame.begin(), frame.begin() + static_cast<long>(cut));
            EveryAccessor(*d, truncated, truncated.size(), rng, reached);
        }
        if (i % 8 == 0) log.Take();
        // A failed ASSERT in ExpectInside only leaves that helper, so the loop has to look for the
        // failure itself.
        if (HasFatalFailure()) return;
    }
    // Without these checks the test could pass while the decoder refused every frame. A change to
    // RandomFrame or kLayout may bring a counter to zero.
    EXPECT_GT(reached.ota, 0);
    EXPECT_GT(reached.rawOta, 0);
    EXPECT_GT(reached.peer, 0);
    EXPECT_GT(reached.ipBlock, 0);
}

TEST(DecoderFuzz, RandomLayoutFilesLoadOrStop) {
    // Commas and line breaks are listed three times to be drawn more often. The numbers include
    // 2^64 - 1 and one too large for 64 bits.
    static const char* const pieces[] = {
        "#OTA_INFO", "#GLOBAL_ID", "#MSG_INFO", "#SIM2_INFO", "#SIM4_INFO", "#IP_PACKET_INFO_TRACE_ID",
        "#PEER_INFO", "#PEER_INFO_WITHOUT_HEADER", "#MSG_EM_ID_MAPPING", "#EM_FILTER_INFO", "#3GPP_VERSION_INFO",
        "#TIME_INFO", "#notes", "OTA_TRACE_ID_OFFSET", "OTA_SIM_IDX_OFFSET", "MSG_ID_OFFSET", "SIM_IDX_OFFSET",
        "MSG_PEERSIZE_OFFSET", "MSG_PEER_HEADER_SIZE", "PEER_OFFSET", "OTA_MSG_OFFSET", "EM_UPDATE_INFO_STATUS_SIZE",
        "EM_UPDATE_INFO_REQ_OFFSET_4", "RRC_MAJOR_VERSION(", "TIMESTAMP_PRECISION(", "NAME(", ")", "(", ",", ",",
        ",", " ", "\t", "\r", "0", "1", "4", "18446744073709551615", "-3", "99999999999999999999999", "x", "\n",
        "\n", "\n"};
    decoder_test::TempDir dir;
    std::mt19937_64 rng(kSeed + 1);
    libmdmonitor::monitorDebugLevel = 7;
    for (int i = 0; i < kLayouts; ++i) {
        std::string text;
        const int n = static_cast<int>(rng() % 400);
        for (int k = 0; k < n; ++k) text += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
        // One file in four may end in a run of up to 39999 commas, a line with very many empty
        // fields.
        if (rng() % 4 == 0) text += std::string(rng() % 40000, ',');
        // The same name is used each round, so the new text replaces the previous file.
        const std::string path = dir.Write("mdm_layout_desc_random.dat", text);
        FrameDecoder d(path.c_str());
        const std::vector<uint8_t> frame = RandomFrame(rng);
        // Needed for the call only; random layouts seldom lead to the deep paths, so the counts
        // are not checked.
        Reached reached;
        EveryAccessor(d, frame, frame.size(), rng, reached);
        // Leaves by break, not return, so that the log level is still set below.
        if (HasFatalFailure()) break;
    }
    libmdmonitor::monitorDebugLevel = 6;
}

}  // namespace
