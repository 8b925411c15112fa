// Classifying frames and reading them: positions, SIM mapping, the OTA block, named fields, peer buffers,
// the IP block chain, names and IDs, and the modem facts.
#include <android/log.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "decoder/DecoderTestSupport.h"
#include "libmdmonitor/decoder/FrameDecoder.h"

using namespace libmdmonitor;
using decoder_test::Frame;
using decoder_test::TempDir;
using decoder_test::VerboseMonitorLog;

namespace {

// Runs FrameDecoder against a small layout written for these tests and against frames built byte
// by byte. The layout text is saved to a temporary file and loaded before each test of the
// fixture; the frame builders then put values at the positions this text names, so the layout, the
// builders and the expected numbers have to change together. Much is checked through the captured
// log, often as the complete list of messages in order, which is why the log is emptied before
// such a step. The last test does without the fixture and joins layouts from pieces to find out
// which facts are required.
const std::string kLayout =
    "#OTA_INFO\n"
    "OTA_TRACE_ID_OFFSET,4,4\n"
    "OTA_SIM_IDX_OFFSET,2,1\n"
    "ERRC_TRACE(100),OTA_MSG_OFFSET,16\n"
    "ERRC_TRACE(100),direction,12,1\n"
    "ERRC_TRACE(100),tail,60,2\n"
    "NOOFF_TRACE(101),direction,12,1\n"
    "#GLOBAL_ID\n"
    "LTE_RRC_DL_DCCH(4100)\n"
    "LTE_RRC_UL_DCCH(200)\n"
    "LTE_NAS_EMM(300000)\n"
    "NR_RRC_BIG(4294967296)\n"
    "SHARED_NAME(7)\n"
    "#MSG_INFO\n"
    "MSG_ID_OFFSET,4,4\n"
    "SIM_IDX_OFFSET,2,1\n"
    "MSG_A(77),u8,16,1\n"
    "MSG_A(77),u16,18,2\n"
    "MSG_A(77),u32,20,4\n"
    "MSG_A(77),u64,24,8\n"
    "MSG_A(77),u24,32,3\n"
    "MSG_A(77),tail,96,2\n"
    "MSG_A(77),beyond,200,4\n"
    "SHARED_NAME(78),x,16,1\n"
    "#SIM2_INFO\n1\n7\n"
    "#SIM3_INFO\n2\n7\n"
    "#SIM4_INFO\n3\n"
    "#IP_PACKET_INFO_TRACE_ID\nIP_UL(300)\nERRC_TRACE(301)\n"
    "#PEER_INFO\n"
    "MSG_PEERSIZE_OFFSET,12,2\n"
    "MSG_PEER_HEADER_SIZE,8\n"
    "SIP(80),PEER_OFFSET,40\n"
    "#PEER_INFO_WITHOUT_HEADER\n"
    "IPPKT(81),PEER_OFFSET,24\n"
    "FAR(82),PEER_OFFSET,5000\n"
    "#MSG_EM_ID_MAPPING\n77,0\n80,5\n"
    "#EM_FILTER_INFO\n"
    "EM_UPDATE_INFO_STATUS_SIZE,2\n"
    "EM_UPDATE_INFO_REQ_ARRAY_NUM,300\n"
    "EM_UPDATE_INFO_REQ_OFFSET_1,64\n"
    "EM_UPDATE_INFO_REQ_OFFSET_3,1264\n"
    "#3GPP_VERSION_INFO\n"
    "RRC_MAJOR_VERSION(16)\nRRC_MINOR_VERSION(6)\nNAS_MAJOR_VERSION(15)\nEMAC_RELEASE_VERSION(4294967299)\n"
    "EPDCP_RELEASE_VERSION(2)\n"
    "#TIME_INFO\nTIMESTAMP_PRECISION(64)\n";

// The bytes that open an OTA block. The marker search looks for this sequence, and the position of
// its first byte is the offset that GetOTAOffset reports.
constexpr uint8_t kMarker[] = {0x8F, 0x9A, 0x9A, 0x8D};

// Holds a decoder on the shared layout, a capture of its log and the directory of the layout file.
// The capture is declared before the decoder, so it is built first and destroyed after it.
class FrameAccess : public ::testing::Test {
protected:
    // The file name is fixed, so two layouts loaded through one directory share a file. That works
    // because a decoder has read its layout by the time its constructor returns.
    static std::unique_ptr<FrameDecoder> LoadLayout(TempDir& dir, const std::string& text) {
        const std::string path = dir.Write("mdm_layout_desc_unit.dat", text);
        return std::make_unique<FrameDecoder>(path.c_str());
    }
    // Dropping the messages from loading lets a test compare the whole list of messages with what
    // its own calls produce.
    void SetUp() override {
        decoder = LoadLayout(dir, kLayout);
        log.Take();
    }
    // A primitive frame of the test layout.
    static Frame Primitive(size_t len, uint32_t msgID, uint8_t rawSim = 0) {
        // The parser reads byte 2 and bytes 4 to 7 of a primitive, so 8 is the smallest length
        // that parses.
        Frame f(len);
        f.Put(2, 1, rawSim).Put(4, 4, msgID);
        return f;
    }
    // An index trace whose OTA block starts at blockAt: marker, N, global ID of N bytes, L, raw bytes.
    static Frame Trace(size_t len, uint32_t traceID, uint64_t globalID, size_t idSize = 2, size_t blockAt = 16,
                       std::vector<uint8_t> raw = {0xA1, 0xA2, 0xA3}) {
        // With the defaults the marker is at 16 to 19, the ID size at 20, the ID at 22, the raw
        // length at 24 and the three raw bytes at 26 to 28. The block therefore ends at 29, and
        // the lengths 21, 25, 28 and 29 used in the tests below are chosen around these borders.
        Frame f(len);
        f.Put(2, 1, 0).Put(4, 4, traceID);
        f.Bytes(blockAt, std::vector<uint8_t>(kMarker, kMarker + 4));
        f.Put(blockAt + 4, 2, idSize).Put(blockAt + 6, idSize, globalID);
        f.Put(blockAt + 6 + idSize, 2, raw.size()).Bytes(blockAt + 8 + idSize, raw);
        return f;
    }

    TempDir dir;
    VerboseMonitorLog log;
    std::unique_ptr<FrameDecoder> decoder;
};

// Bytes are read least significant first, and the signed flag decides whether a short value is
// sign-extended: FF FF is 65535 or -1. For 8 bytes both flags give the same bits, because the
// result is an int64_t. The failing rows keep an unusable width apart from a buffer that is
// shorter than a usable width.
TEST_F(FrameAccess, GetValueFromBuffer) {
    const struct {
        std::vector<uint8_t> bytes;
        // May be larger than n: with 3 bytes available and n = 2 the third byte is ignored.
        size_t avail;
        size_t n;
        bool isSigned;
        bool ok;
        int64_t value;
        // Null means that the log is not checked for this row.
        const char* message;
    } cases[] = {
        {{0xFF, 0xFF}, 2, 2, false, true, 65535, nullptr},
        {{0xFF, 0xFF}, 2, 2, true, true, -1, nullptr},
        {{0xFE, 0xFF, 0xFF, 0xFF}, 4, 4, false, true, 4294967294LL, nullptr},
        {{0xFE, 0xFF, 0xFF, 0xFF}, 4, 4, true, true, -2, nullptr},
        {{0x80}, 1, 1, false, true, 128, nullptr},
        {{0x80}, 1, 1, true, true, -128, nullptr},
        {{1, 2, 3, 4, 5, 6, 7, 0x88}, 8, 8, false, true, static_cast<int64_t>(0x8807060504030201ULL), nullptr},
        {{1, 2, 3, 4, 5, 6, 7, 0x88}, 8, 8, true, true, static_cast<int64_t>(0x8807060504030201ULL), nullptr},
        {{0x34, 0x12, 0xEE}, 3, 2, false, true, 0x1234, nullptr},
        {{1, 2, 3}, 3, 3, false, false, 0, "GetValueFromBuffer failed. nBytes (3) is not one of 1/2/4/8."},
        {{1}, 1, 0, false, false, 0, "GetValueFromBuffer failed. nBytes (0) is not one of 1/2/4/8."},
        {{1, 2, 3, 4, 5, 6}, 6, 6, false, false, 0, "GetValueFromBuffer failed. nBytes (6) is not one of 1/2/4/8."},
        {{1, 2, 3}, 3, 4, false, false, 0, "data length [3] is smaller than value size [4]"},
        {std::vector<uint8_t>(16, 1), 16, 9, false, false, 0, "GetValueFromBuffer failed. nBytes (9) is larger than 8."},
        {{}, 0, 1, false, false, 0, "pData is NULL."},
    };
    for (const auto& c : cases) {
        // Without this, the same text logged by an earlier row could satisfy the check.
        log.Take();
        int64_t value = 0;
        // data() of an empty vector need not be null, so the null pointer is passed explicitly.
        const uint8_t* p = c.bytes.empty() ? nullptr : c.bytes.data();
        EXPECT_EQ(decoder->GetValueFromBuffer(p, c.avail, c.n, c.isSigned, value), c.ok) << c.n;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.n;
        }
        if (c.message != nullptr) {
            EXPECT_TRUE(log.Has(ANDROID_LOG_ERROR, c.message)) << c.message;
        }
    }
}

// Raw value 0 and a value that no section lists, such as 200, fall to SIM 1. The value 7 stands
// under both SIM2_INFO and SIM3_INFO, and the lower SIM takes it.
TEST_F(FrameAccess, PrimitiveSimMapping) {
    const struct {
        uint8_t raw;
        uint32_t sim;
    } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {7, 2}, {200, 1}};
    for (const auto& c : cases) {
        Frame frame = Primitive(32, 77, c.raw);
        FRAME_INFO info = {};
        ASSERT_TRUE(decoder->ParseFrameInfo(DHL_PRIMITIVE, 10, frame.data(), frame.size(), info));
        EXPECT_EQ(info.simIdx, c.sim) << int(c.raw);
        EXPECT_EQ(info.dhlFrameType, DHL_PRIMITIVE);
        EXPECT_EQ(info.trapType, TRAP_TYPE_EM);
        EXPECT_EQ(info.msgID, 77u);
    }
    // The log has been collecting since SetUp, so the line may come from either row that maps to
    // SIM 2, raw 1 or raw 7.
    EXPECT_TRUE(log.Has(ANDROID_LOG_DEBUG, "Trap type = [3], SIM index = [2], Message ID = [77]"));
}

// An ID that the layout does not list is no parse error for a primitive; it is the name lookup
// that returns null. An index trace with an unknown trace ID is rejected instead.
TEST_F(FrameAccess, PrimitiveWithUnknownMessageStillParses) {
    Frame frame = Primitive(8, 123456);
    FRAME_INFO info = {};
    ASSERT_TRUE(decoder->ParseFrameInfo(DHL_PRIMITIVE, 0, frame.data(), frame.size(), info));
    EXPECT_EQ(info.msgID, 123456u);
    EXPECT_EQ(decoder->GetMsgString(TRAP_TYPE_EM, 123456), nullptr);
}

// The result is filled in the order frame type, SIM, message ID, and what was set before the
// failure stays. The trap type is not yet set when the ID fails. With 7 bytes the 4-byte ID at
// offset 4 has 3 bytes left; with 2 bytes the SIM byte at offset 2 has none.
TEST_F(FrameAccess, ShortPrimitiveFailsAndKeepsWhatWasFilled) {
    Frame frame = Primitive(8, 77, 3);
    FRAME_INFO info = {};
    EXPECT_FALSE(decoder->ParseFrameInfo(DHL_PRIMITIVE, 0, frame.data(), 7, info));
    EXPECT_EQ(info.simIdx, 4u);
    EXPECT_EQ(info.trapType, TRAP_TYPE_NONE);
    EXPECT_EQ(log.Texts(ANDROID_LOG_ERROR),
              (std::vector<std::string>{"data length [3] is smaller than value size [4]",
                                        "Failed to get Msg ID for data (len = 7) at offset = [4] num of bytes = [4]",
                                        "[DHL_PRIMITIVE] GetMsgID failed len = [7]."}));
    log.Take();
    // Cleared so that the frame type checked below must come from the second call.
    info = {};
    EXPECT_FALSE(decoder->ParseFrameInfo(DHL_PRIMITIVE, 0, frame.data(), 2, info));
    EXPECT_EQ(info.dhlFrameType, DHL_PRIMITIVE);
    EXPECT_EQ(log.Texts(ANDROID_LOG_ERROR),
              (std::vector<std::string>{"data length [0] is smaller than value size [1]", "Failed to get Msg SIM index.",
                                        "[DHL_PRIMITIVE] GetMsgSIMIdx failed len = [2]."}));
}

// A time frame is accepted on its type, even when it is too short to hold a message ID. A null
// pointer or a length of 0 is still refused.
TEST_F(FrameAccess, FrameTypesAndBadParameters) {
    Frame frame(4);
    FRAME_INFO info = {};
    EXPECT_TRUE(decoder->ParseFrameInfo(DHL_TIME_INFO, 0, frame.data(), frame.size(), info));
    EXPECT_EQ(info.dhlFrameType, DHL_TIME_INFO);
    EXPECT_EQ(info.trapType, TRAP_TYPE_PSTIME);
    EXPECT_EQ(log.Texts(ANDROID_LOG_DEBUG),
              (std::vector<std::string>{"DHL Frame was successfully parsed.", "\tDHL frame type = [5]."}));
    for (uint8_t type : {uint8_t{2}, uint8_t{7}, uint8_t{DHL_ICD_TUNNELING}}) {
        log.Take();
        EXPECT_FALSE(decoder->ParseFrameInfo(type, 0, frame.data(), frame.size(), info));
        // std::to_string takes the uint8_t as an int, so the type is printed as a number and not
        // as a character.
        EXPECT_TRUE(log.Has(ANDROID_LOG_ERROR, "Unhandled DHL frame type = [" + std::to_string(type) + "]"));
    }
    EXPECT_FALSE(decoder->ParseFrameInfo(DHL_PRIMITIVE, 0, nullptr, 4, info));
    EXPECT_TRUE(log.Has(ANDROID_LOG_ERROR, "Bad parameters. pData = [(nil)] len = [4]"));
    EXPECT_FALSE(decoder->ParseFrameInfo(DHL_TIME_INFO, 0, frame.data(), 0, info));
}

// ParseTrapInfo takes the trap type where ParseFrameInfo takes the DHL frame type, and it fills in
// the frame type itself: PSTIME gives DHL_TIME_INFO, and one byte of data is enough for it.
TEST_F(FrameAccess, ParseTrapInfoStartsFromTheTrapType) {
    Frame prim = Primitive(16, 77, 1);
    Frame trace = Trace(40, 100, 4100);
    FRAME_INFO info = {};
    EXPECT_TRUE(decoder->ParseTrapInfo(TRAP_TYPE_EM, 0, prim.data(), prim.size(), info));
    EXPECT_EQ(info.trapType, TRAP_TYPE_EM);
    info = {};
    EXPECT_TRUE(decoder->ParseTrapInfo(TRAP_TYPE_OTA, 0, trace.data(), trace.size(), info));
    EXPECT_EQ(info.otaGlobalID, 4100u);
    info = {};
    EXPECT_TRUE(decoder->ParseTrapInfo(TRAP_TYPE_PSTIME, 0, prim.data(), 1, info));
    EXPECT_EQ(info.dhlFrameType, DHL_TIME_INFO);
    EXPECT_EQ(info.trapType, TRAP_TYPE_PSTIME);
    log.Take();
    EXPECT_FALSE(decoder->ParseTrapInfo(TRAP_TYPE_PSTIME, 0, prim.data(), 0, info));
    char pointer[32];
    // The address differs from run to run, so the expected text is formatted here.
    snprintf(pointer, sizeof pointer, "%p", static_cast<const void*>(prim.data()));
    EXPECT_TRUE(log.Has(ANDROID_LOG_ERROR, std::string("Bad parameters. pData = [") + pointer + "] len = [0]"));
    log.Take();
    // These types are turned down without a message, so the empty log that follows is part of the
    // check.
    for (TRAP_TYPE t : {TRAP_TYPE_NONE, TRAP_TYPE_VOLTE, TRAP_TYPE_IP, TRAP_TYPE_ICD_RECORD, TRAP_TYPE_ICD_EVENT})
        EXPECT_FALSE(decoder->ParseTrapInfo(t, 0, prim.data(), prim.size(), info));
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(FrameAccess, IndexTraceParses) {
    Frame frame = Trace(40, 100, 4100);
    // The builder writes raw SIM 0. The value 2 replaces it, which SIM3_INFO maps to SIM 3.
    frame.Put(2, 1, 2);
    FRAME_INFO info = {};
    ASSERT_TRUE(decoder->ParseFrameInfo(DHL_INDEX_TRACE, 5, frame.data(), frame.size(), info));
    EXPECT_EQ(info.dhlFrameType, DHL_INDEX_TRACE);
    EXPECT_EQ(info.trapType, TRAP_TYPE_OTA);
    EXPECT_EQ(info.simIdx, 3u);
    EXPECT_EQ(info.traceID, 100u);
    EXPECT_EQ(info.otaGlobalID, 4100u);
    EXPECT_TRUE(
        log.Has(ANDROID_LOG_DEBUG, "Trap type = [2], SIM index = [3], Trace ID = [100], OTA Global ID = [4100]"));
}

// Reading goes from the SIM at 2 and the trace ID at 4 to the marker, the ID size and the ID, and
// the rows break it at these points. The inner step logs first, so the expected texts run from the
// exact shortage to the step that gave up. In CutInsideGlobalId an 8-byte ID starts at 22, and a
// length of 27 leaves 5 bytes of it.
TEST_F(FrameAccess, IndexTraceFailures) {
    const struct {
        const char* name;
        Frame frame;
        size_t len;  // 0: the whole frame
        std::vector<std::string> errors;
        // Empty means that no debug text is looked for. The unknown trace needs it, because that
        // row logs no error at all.
        std::string debug;
    } cases[] = {
        {"UnknownTrace", Trace(40, 555, 4100), 0, {}, "No such traceID [555]. FrameData:"},
        {"UnknownGlobalId", Trace(40, 100, 9999), 0, {"[DHL_INDEX_TRACE] GetOTAGlobalID failed len = [40]."}, ""},
        {"NoMarker", Frame(40).Put(4, 4, 100), 0, {"Failed to find OTA magic.", "[DHL_INDEX_TRACE] GetOTAGlobalID failed len = [40]."}, ""},
        {"GlobalIdOfThreeBytes", Trace(40, 100, 4100, 3), 0,
         {"GetValueFromBuffer failed. nBytes (3) is not one of 1/2/4/8.", "Failed to get OTA GlobalID. globalID size = [3]",
          "[DHL_INDEX_TRACE] GetOTAGlobalID failed len = [40]."}, ""},
        {"CutAfterMarker", Trace(40, 100, 4100), 21,
         {"data length [1] is smaller than value size [2]", "Failed to get OTA Msg Offset.",
          "[DHL_INDEX_TRACE] GetOTAGlobalID failed len = [21]."}, ""},
        {"CutInsideGlobalId", Trace(40, 100, 4100, 8), 27,
         {"data length [5] is smaller than value size [8]", "Failed to get OTA GlobalID. globalID size = [8]",
          "[DHL_INDEX_TRACE] GetOTAGlobalID failed len = [27]."}, ""},
        {"CutBeforeTraceId", Trace(40, 100, 4100), 6,
         {"data length [2] is smaller than value size [4]", "[DHL_INDEX_TRACE] GetOTATraceID failed len = [6]. FrameData:"}, ""},
        {"CutBeforeSim", Trace(40, 100, 4100), 2,
         {"data length [0] is smaller than value size [1]", "Failed to get OTA SIM index.",
          "[DHL_INDEX_TRACE] GetOTASIMIdx failed len = [2]. FrameData:"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.Take();
        FRAME_INFO info = {};
        EXPECT_FALSE(decoder->ParseFrameInfo(DHL_INDEX_TRACE, 0, c.frame.data(), c.len ? c.len : c.frame.size(), info));
        // Whichever step fails, the trap type has not been set yet, although the SIM or the trace
        // ID may already be filled.
        EXPECT_EQ(info.trapType, TRAP_TYPE_NONE);
        EXPECT_EQ(log.Texts(ANDROID_LOG_ERROR), c.errors);
        if (!c.debug.empty()) {
            EXPECT_TRUE(log.Has(ANDROID_LOG_DEBUG, c.debug));
        }
    }
}

// The width of the ID comes from the block, not from the layout. 4294967296 is 2^32, so an ID cut
// to 32 bits would become 0 and not be found. 200 in a single byte would turn negative if it were
// read as signed.
TEST_F(FrameAccess, GlobalIdSizes) {
    const struct {
        size_t size;
        uint64_t id;
    } cases[] = {{1, 200}, {2, 4100}, {4, 300000}, {8, 4294967296ULL}};
    for (const auto& c : cases) {
        Frame frame = Trace(48, 100, c.id, c.size);
        FRAME_INFO info = {};
        ASSERT_TRUE(decoder->ParseFrameInfo(DHL_INDEX_TRACE, 0, frame.data(), frame.size(), info)) << c.size;
        EXPECT_EQ(info.otaGlobalID, c.id);
    }
}

TEST_F(FrameAccess, FirstMarkerWins) {
    // The block starts at 12 although the layout says 16, so a result of 12 shows that the search
    // gave the offset and not the layout.
    Frame frame = Trace(64, 100, 4100, 2, 12);
    // A second block later in the frame names another message.
    frame.Bytes(40, std::vector<uint8_t>(kMarker, kMarker + 4)).Put(44, 2, 2).Put(46, 2, 200);
    uint64_t offset = 0, gid = 0;
    ASSERT_TRUE(decoder->GetOTAOffset(100, frame.data(), frame.size(), offset, true));
    EXPECT_EQ(offset, 12u);
    ASSERT_TRUE(decoder->GetOTAGlobalID(100, frame.data(), frame.size(), gid, true));
    EXPECT_EQ(gid, 4100u);
    // A marker that ends exactly at the frame end is found; one cut by the end is not.
    Frame tail(20);
    tail.Bytes(16, std::vector<uint8_t>(kMarker, kMarker + 4));
    EXPECT_TRUE(decoder->GetOTAOffset(100, tail.data(), 20, offset, true));
    EXPECT_EQ(offset, 16u);
    EXPECT_FALSE(decoder->GetOTAOffset(100, tail.data(), 19, offset, true));
    // A length below the 4 bytes of the marker must give no match; an unsigned len - 4 would wrap
    // here.
    EXPECT_FALSE(decoder->GetOTAOffset(100, tail.data(), 3, offset, true));
}

TEST_F(FrameAccess, OtaOffsetFromTheLayout) {
    // The block is at 24 and the layout says 16. With the search off the layout's number comes
    // back even though no marker stands there.
    Frame frame = Trace(48, 100, 4100, 2, 24);
    uint64_t offset = 0;
    ASSERT_TRUE(decoder->GetOTAOffset(100, frame.data(), frame.size(), offset, false));
    EXPECT_EQ(offset, 16u);
    // Trace 101 is known but has no OTA_MSG_OFFSET line. The call still succeeds and reports 0.
    ASSERT_TRUE(decoder->GetOTAOffset(101, frame.data(), frame.size(), offset, false));
    EXPECT_EQ(offset, 0u);
    // The trace has to be known even when the marker search is on.
    EXPECT_FALSE(decoder->GetOTAOffset(555, frame.data(), frame.size(), offset, true));
    // Without the marker search the block is read where the layout puts it.
    Frame atLayout = Trace(48, 100, 200, 2, 16);
    uint64_t gid = 0;
    EXPECT_TRUE(decoder->GetOTAGlobalID(100, atLayout.data(), atLayout.size(), gid, false));
    EXPECT_EQ(gid, 200u);
    // A layout offset beyond the frame reads nothing.
    EXPECT_FALSE(decoder->GetOTAGlobalID(100, atLayout.data(), 16, gid, false));
    log.Take();
    EXPECT_FALSE(decoder->GetOTAGlobalID(100, nullptr, 16, gid, true));
    EXPECT_TRUE(log.Has(ANDROID_LOG_ERROR, "Bad parameters. pData = [(nil)] len = [16]"));
}

TEST_F(FrameAccess, OtaRawData) {
    Frame frame = Trace(32, 100, 4100, 2, 16, {0xA1, 0xA2, 0xA3});
    uint64_t rawLen = 99;
    // The raw bytes start at 16 + 4 + 2 + 2 + 2 = 26, and the 3 of them end at 29, the length
    // passed here.
    const uint8_t* raw = decoder->GetOTARawData(rawLen, 100, frame.data(), 29);
    ASSERT_EQ(raw, frame.data() + 26);
    EXPECT_EQ(rawLen, 3u);
    // The raw message may end exactly at the frame end, not beyond it.
    EXPECT_EQ(decoder->GetOTARawData(rawLen, 100, frame.data(), 28), nullptr);
    // The length was 3 from the call before, so the failed call has to reset it.
    EXPECT_EQ(rawLen, 0u);
    log.Take();
    // A length of 25 leaves one byte of the raw length field at 24. The 21 used further down
    // leaves one byte of the ID size at 20, which is reported as a different step.
    EXPECT_EQ(decoder->GetOTARawData(rawLen, 100, frame.data(), 25), nullptr);
    EXPECT_EQ(log.Texts(ANDROID_LOG_ERROR), (std::vector<std::string>{"data length [1] is smaller than value size [2]",
                                                                      "Failed to get OTA raw data length."}));
    log.Take();
    EXPECT_EQ(decoder->GetOTARawData(rawLen, 100, frame.data(), 21), nullptr);
    EXPECT_EQ(log.Texts(ANDROID_LOG_ERROR),
              (std::vector<std::string>{"data length [1] is smaller than value size [2]", "Failed to get OTA Msg Offset."}));
    // A global ID size that runs past the frame leaves no raw length to read.
    Frame huge = Trace(32, 100, 4100, 2, 16);
    // The raw length would have to be read at 16 + 6 + 65535 = 65557, while the frame has 32
    // bytes.
    huge.Put(20, 2, 0xFFFF);
    EXPECT_EQ(decoder->GetOTARawData(rawLen, 100, huge.data(), huge.size()), nullptr);
    log.Take();
    EXPECT_EQ(decoder->GetOTARawData(rawLen, 100, nullptr, 0), nullptr);
    EXPECT_TRUE(log.Has(ANDROID_LOG_ERROR, "Bad parameters. pData = [(nil)], len = [0]"));
    EXPECT_EQ(decoder->GetOTARawData(rawLen, 555, frame.data(), frame.size()), nullptr);
}

// Primitives and traces go into the cache in the order they are parsed, and six records fill it
// without a message. The seventh, at time 3000, causes the six to be written as one error line. In
// that line MsgId holds the message ID of a primitive but the trace ID of a trace.
TEST_F(FrameAccess, ParsedFramesFillTheLogCache) {
    Frame prim = Primitive(16, 77, 1);
    Frame trace = Trace(40, 100, 4100);
    FRAME_INFO info = {};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(decoder->ParseFrameInfo(DHL_PRIMITIVE, 1000 + i, prim.data(), prim.size(), info));
        ASSERT_TRUE(decoder->ParseFrameInfo(DHL_INDEX_TRACE, 2000 + i, trace.data(), trace.size(), info));
    }
    ASSERT_TRUE(decoder->ParseFrameInfo(DHL_TIME_INFO, 0, prim.data(), prim.size(), info));  // not cached
    EXPECT_EQ(decoder->GetLogCache().Count(), 6u);
    EXPECT_TRUE(log.Texts(ANDROID_LOG_ERROR).empty());
    ASSERT_TRUE(decoder->ParseFrameInfo(DHL_PRIMITIVE, 3000, prim.data(), prim.size(), info));
    auto errors = log.Texts(ANDROID_LOG_ERROR);
    // This has to be an ASSERT, as the next check reads element 0.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind(" LogCache Type=[0],Time=[1000],len=[16],SIM=[2],MsgId=[77],OTAGID=[0]\t"
                              "Type=[1],Time=[2000],len=[40],SIM=[1],MsgId=[100],OTAGID=[4100]\t", 0),
              0u);
}

// The process shares one decoder: a replay on a caller's thread can parse beside the receive thread. Every
// parsed frame must land in the cache once, and the cache must never pass its six records.
TEST_F(FrameAccess, TwoThreadsParsingShareTheLogCache) {
    libmdmonitor::monitorDebugLevel = 6;  // only the cache lines, no per-frame debug text
    // Both threads together parse 6002 frames, which is no multiple of 6, so the cache must end
    // partly filled.
    constexpr int kFramesPerThread = 3001;
    const Frame prim = Primitive(16, 77, 1);
    const Frame trace = Trace(40, 100, 4100);
    std::atomic<int> parsed{0};
    // FRAME_INFO is local to the loop, so the threads share the decoder, its cache and the
    // captured log but no result. The count is sampled between parses, while the other thread may
    // be adding records.
    auto parse = [&](uint8_t type, const Frame& frame) {
        for (int i = 0; i < kFramesPerThread; ++i) {
            FRAME_INFO info = {};
            if (decoder->ParseFrameInfo(type, static_cast<uint64_t>(i), frame.data(), frame.size(), info)) ++parsed;
            EXPECT_LE(decoder->GetLogCache().Count(), LogCache::kCapacity);
        }
    };
    // std::cref keeps the thread from copying its frame. The frames and the counter outlive both
    // threads because they are joined before the function goes on.
    std::thread primitives(parse, DHL_PRIMITIVE, std::cref(prim));
    std::thread traces(parse, DHL_INDEX_TRACE, std::cref(trace));
    primitives.join();
    traces.join();

    // Stops the test if a parse failed, since the counts below assume that all 6002 frames were
    // recorded.
    ASSERT_EQ(parsed.load(), 2 * kFramesPerThread);
    // A line is written when the seventh record arrives at a full cache: (n - 1) / 6 lines for n records,
    // and the rest stays in the cache.
    const size_t total = 2 * kFramesPerThread;
    const auto lines = log.Texts(ANDROID_LOG_ERROR);
    // (6002 - 1) / 6 is 1000 lines in integer division, and 6002 - 6000 leaves 2 records for the
    // next check.
    EXPECT_EQ(lines.size(), (total - 1) / LogCache::kCapacity);
    EXPECT_EQ(decoder->GetLogCache().Count(), total - lines.size() * LogCache::kCapacity);
    for (const std::string& line : lines) {
        ASSERT_EQ(line.rfind(" LogCache Type=[", 0), 0u) << line;
        size_t records = 0;
        // "Type=[" opens a record and occurs once in it, so counting its matches counts the
        // records.
        for (size_t at = line.find("Type=["); at != std::string::npos; at = line.find("Type=[", at + 1)) ++records;
        EXPECT_EQ(records, LogCache::kCapacity) << line;
        // Each record is whole: a primitive's ID with no global ID, or the trace's ID with its global ID.
        EXPECT_EQ(line.find("MsgId=[77],OTAGID=[4100]"), std::string::npos) << line;
        EXPECT_EQ(line.find("MsgId=[100],OTAGID=[0]"), std::string::npos) << line;
    }
}

TEST_F(FrameAccess, EmFieldValues) {
    Frame frame = Primitive(100, 77);
    // These values have their top bit set, so the two readings of a field differ: 0x80 is 128 or
    // -128. The 8-byte value fits the int64_t result only as the same bits, which makes it
    // negative even when read as unsigned.
    frame.Put(16, 1, 0x80).Put(18, 2, 0xFFFF).Put(20, 4, 0xFFFFFFFE).Put(24, 8, 0x8000000000000001ULL);
    frame.Put(96, 2, 0x1234);
    const struct {
        const char* field;
        bool isSigned;
        int64_t value;
    } cases[] = {
        {"u8", false, 128}, {"u8", true, -128}, {"u16", false, 65535}, {"u16", true, -1},
        {"u32", false, 4294967294LL}, {"u32", true, -2}, {"u64", false, static_cast<int64_t>(0x8000000000000001ULL)},
        {"tail", false, 0x1234},
    };
    for (const auto& c : cases) {
        int64_t value = 0;
        ASSERT_TRUE(decoder->GetEMFieldVal(77, frame.data(), frame.size(), c.field, c.isSigned, value)) << c.field;
        EXPECT_EQ(value, c.value) << c.field << c.isSigned;
    }
    // A field past the frame counts as having 0 bytes available and not as a wrapped difference:
    // "beyond" lies at 200 in a frame of 100. For "tail" at 96, a length of 97 leaves 1 byte. An
    // unknown field, an unknown message and a null name have texts of their own.
    const struct {
        uint64_t msg;
        const char* field;
        size_t len;
        std::vector<std::string> errors;
    } failures[] = {
        {77, "u24", 100, {"GetValueFromBuffer failed. nBytes (3) is not one of 1/2/4/8.",
                          "Failed to get value at offset = [32] size = [3]"}},
        {77, "tail", 97, {"data length [1] is smaller than value size [2]", "Failed to get value at offset = [96] size = [2]"}},
        {77, "beyond", 100, {"data length [0] is smaller than value size [4]",
                             "Failed to get value at offset = [200] size = [4]"}},
        {77, "nope", 100, {"No such field [nope] in message. ID = [77]"}},
        {999, "u8", 100, {"No such message. ID = [999]"}},
        {77, nullptr, 100, {"Bad parameters. szFieldName = [(nil)]"}},
    };
    for (const auto& f : failures) {
        log.Take();
        int64_t value = 0;
        EXPECT_FALSE(decoder->GetEMFieldVal(f.msg, frame.data(), f.len, f.field, false, value));
        EXPECT_EQ(log.Texts(ANDROID_LOG_ERROR), f.errors);
    }
}

// The count is in elements, not bytes: 3 of u32 ask for 12 bytes, and 10 of tail ask for 20, of
// which the frame holds 4 from offset 96. A count of 0 still finds the field and gives length 0. A
// field that starts at or past the end gives null. SIZE_MAX on u8 must come out as 100 - 16 = 84,
// which a wrapping sum of offset and count would not give.
TEST_F(FrameAccess, EmFieldBuffersAreCutAtTheFrameEnd) {
    Frame frame = Primitive(100, 77);
    const struct {
        const char* field;
        size_t count;
        size_t len;
        bool found;
        size_t offset;
        size_t outLen;
    } cases[] = {
        {"tail", 10, 100, true, 96, 4},   {"tail", 1, 100, true, 96, 2},   {"tail", 2, 100, true, 96, 4},
        {"tail", 0, 100, true, 96, 0},    {"tail", 10, 97, true, 96, 1},   {"tail", 10, 96, false, 0, 0},
        {"u32", 3, 100, true, 20, 12},    {"beyond", 1, 100, false, 0, 0}, {"u8", SIZE_MAX, 100, true, 16, 84},
        {"nope", 1, 100, false, 0, 0},
    };
    for (const auto& c : cases) {
        // Preset to a value that no row expects, so a failing call must really write the 0.
        size_t outLen = 77;
        const uint8_t* p = decoder->GetEMFieldBuf(77, frame.data(), c.len, c.field, c.count, outLen);
        EXPECT_EQ(p != nullptr, c.found) << c.field << " " << c.count << " " << c.len;
        if (c.found) {
            EXPECT_EQ(p, frame.data() + c.offset);
        }
        EXPECT_EQ(outLen, c.outLen) << c.field << " " << c.count << " " << c.len;
    }
}

TEST_F(FrameAccess, TraceFields) {
    // A length of 62 makes the frame end exactly with the 2-byte tail field at 60.
    Frame frame = Trace(62, 100, 4100);
    frame.Put(12, 1, 1).Put(60, 2, 0xFFFE);
    int64_t value = 0;
    ASSERT_TRUE(decoder->GetTraceFieldVal(100, frame.data(), frame.size(), "direction", false, value));
    EXPECT_EQ(value, 1);
    ASSERT_TRUE(decoder->GetTraceFieldVal(100, frame.data(), frame.size(), "tail", true, value));
    EXPECT_EQ(value, -2);
    size_t outLen = 0;
    // Eight elements ask for 16 bytes, and the frame end cuts that to 2.
    EXPECT_EQ(decoder->GetTraceFieldBuf(100, frame.data(), frame.size(), "tail", 8, outLen), frame.data() + 60);
    EXPECT_EQ(outLen, 2u);
    uint64_t offset = 0, size = 0;
    ASSERT_TRUE(decoder->GetTraceFieldInfoByID(100, "tail", offset, size));
    EXPECT_EQ(offset, 60u);
    EXPECT_EQ(size, 2u);
    log.Take();
    EXPECT_FALSE(decoder->GetTraceFieldInfoByID(555, "tail", offset, size));
    EXPECT_FALSE(decoder->GetTraceFieldInfoByID(100, "nope", offset, size));
    EXPECT_FALSE(decoder->GetTraceFieldInfoByID(100, nullptr, offset, size));
    // Adds no text to the list compared below, whereas the failed value read on the next line adds
    // two.
    EXPECT_EQ(decoder->GetTraceFieldBuf(100, frame.data(), 60, "tail", 1, outLen), nullptr);
    EXPECT_FALSE(decoder->GetTraceFieldVal(100, frame.data(), 61, "tail", false, value));
    EXPECT_EQ(log.Texts(ANDROID_LOG_ERROR),
              (std::vector<std::string>{"No such trace. ID = [555]", "No such field [nope] in trace. ID = [100]",
                                        "Bad parameters. szFieldName = [(nil)]",
                                        "data length [1] is smaller than value size [2]",
                                        "Failed to get value at offset = [60] size = [2]"}));
}

TEST_F(FrameAccess, PeerBufferSizeWithAndWithoutHeader) {
    uint32_t size = 0;
    Frame sip = Primitive(80, 80);
    // For message 80, listed under PEER_INFO, the size field includes the peer header: 40 - 8 =
    // 32. Message 81 stands under PEER_INFO_WITHOUT_HEADER, and the same 40 is returned unchanged.
    sip.Put(12, 2, 40);
    ASSERT_TRUE(decoder->GetMsgPeerBufSize(80, sip.data(), sip.size(), size));
    EXPECT_EQ(size, 32u);
    Frame pkt = Primitive(80, 81);
    pkt.Put(12, 2, 40);
    ASSERT_TRUE(decoder->GetMsgPeerBufSize(81, pkt.data(), pkt.size(), size));
    EXPECT_EQ(size, 40u);
    EXPECT_FALSE(decoder->GetMsgPeerBufSize(999, pkt.data(), pkt.size(), size));
    // A size below the header wraps in 32 bits; the buffer accessors then find it beyond the frame.
    sip.Put(12, 2, 4);
    ASSERT_TRUE(decoder->GetMsgPeerBufSize(80, sip.data(), sip.size(), size));
    // 4 - 8 is -4, which as an unsigned 32-bit number is 2^32 - 4.
    EXPECT_EQ(size, 0xFFFFFFFCu);
    uint64_t outLen = 0;
    EXPECT_EQ(decoder->GetMsgPeerBufferData(outLen, 80, sip.data(), sip.size()), nullptr);
}

TEST_F(FrameAccess, PeerBufferSizeNeedsItsPositions) {
    TempDir other;
    const std::string base = "#OTA_INFO\nOTA_TRACE_ID_OFFSET,4,4\nOTA_SIM_IDX_OFFSET,2,1\n#MSG_INFO\nMSG_ID_OFFSET,4,4\n"
                             "SIM_IDX_OFFSET,2,1\n";
    auto noSize = LoadLayout(other, base + "#PEER_INFO\nMSG_PEER_HEADER_SIZE,8\nSIP(80),PEER_OFFSET,40\n");
    // Message 81 has no peer header, yet its size is refused while MSG_PEER_HEADER_SIZE is not
    // loaded. A layout must give that line for both kinds of messages.
    auto noHeader = LoadLayout(other, base + "#PEER_INFO_WITHOUT_HEADER\nMSG_PEERSIZE_OFFSET,12,2\nP(81),PEER_OFFSET,24\n");
    Frame frame = Primitive(80, 80);
    uint32_t size = 0;
    // Drops whatever the two loads logged, as the complete error list is compared below.
    log.Take();
    EXPECT_FALSE(noSize->GetMsgPeerBufSize(80, frame.data(), frame.size(), size));
    EXPECT_FALSE(noHeader->GetMsgPeerBufSize(81, frame.data(), frame.size(), size));
    // Thirteen bytes leave one byte of the 2-byte size field at 12.
    EXPECT_FALSE(decoder->GetMsgPeerBufSize(80, frame.data(), 13, size));
    EXPECT_EQ(log.Texts(ANDROID_LOG_ERROR),
              (std::vector<std::string>{"m_msgPeerBufferSize was not initializaed. Don't know how to get peer buffer size.",
                                        "m_msgPeerBufferHeaderSize was not laoded.",
                                        "data length [1] is smaller than value size [2]",
                                        "Failed to get Msg peer buffer size."}));
}

// A peer buffer is returned whole or not at all; unlike a named field it is not cut at the frame
// end. With the header, a size field of 48 gives 40 bytes from 40 to 80 and fits, while 49 gives
// 41 and is refused. A size of 0 and an offset at or past the end also give null, and these
// refusals log no error.
TEST_F(FrameAccess, PeerBufferData) {
    const struct {
        const char* name;
        uint64_t msg;
        size_t frameLen;
        uint16_t sizeField;
        size_t len;  // bytes delivered
        bool found;
        uint64_t offset;
        uint64_t outLen;
        std::vector<std::string> errors;
    } cases[] = {
        {"WithHeaderFits", 80, 80, 30, 80, true, 40, 22, {}},  // 30 - 8 header bytes, ends at 62
        {"WithHeaderEndsAtFrameEnd", 80, 80, 48, 80, true, 40, 40, {}},
        {"WithHeaderOneByteBeyond", 80, 80, 49, 80, false, 0, 0, {}},
        {"WithoutHeaderFits", 81, 80, 56, 80, true, 24, 56, {}},
        {"EmptyPeerBuffer", 81, 80, 0, 80, false, 0, 0, {}},
        {"OffsetBeyondTheFrame", 82, 80, 10, 80, false, 0, 0, {}},
        {"OffsetAtFrameEnd", 81, 80, 1, 24, false, 0, 0, {}},
        {"NoPeerBuffer", 77, 80, 10, 80, false, 0, 0, {"Failed to get Msg peer buffer offset."}},
        {"UnknownMessage", 999, 80, 10, 80, false, 0, 0, {"Failed to get Msg peer buffer offset."}},
        {"SizeFieldCut", 81, 80, 10, 13, false, 0, 0,
         {"data length [1] is smaller than value size [2]", "Failed to get Msg peer buffer size.",
          "Failed to get Msg peer buffer size."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Frame frame = Primitive(c.frameLen, static_cast<uint32_t>(c.msg));
        frame.Put(12, 2, c.sizeField);
        log.Take();
        // A refused buffer must set the length to 0, so the preset differs from every expected
        // value.
        uint64_t outLen = 99;
        const uint8_t* p = decoder->GetMsgPeerBufferData(outLen, c.msg, frame.data(), c.len);
        EXPECT_EQ(p != nullptr, c.found);
        if (c.found) {
            EXPECT_EQ(p, frame.data() + c.offset);
        }
        EXPECT_EQ(outLen, c.outLen);
        // SizeFieldCut expects its last text twice, because GetMsgPeerBufSize logs it and its
        // caller then logs the same words.
        EXPECT_EQ(log.Texts(ANDROID_LOG_ERROR), c.errors);
    }
    uint64_t outLen = 0;
    log.Take();
    EXPECT_EQ(decoder->GetMsgPeerBufferData(outLen, 80, nullptr, 10), nullptr);
    EXPECT_TRUE(log.Has(ANDROID_LOG_ERROR, "Bad parameters. pData = [(nil)], len = [10]"));
    uint64_t offset = 0;
    EXPECT_TRUE(decoder->GetMsgPeerBufferOffset(80, offset));
    EXPECT_EQ(offset, 40u);
    EXPECT_FALSE(decoder->GetMsgPeerBufferOffset(77, offset));
    EXPECT_FALSE(decoder->GetMsgPeerBufferOffset(999, offset));
}

// A peer buffer of message 81 (no header) holding the given blocks.
struct Block {
    uint16_t length;  // as written in the header
    uint8_t type;
    size_t payload;   // bytes actually placed after the header
};

// The length in a header and the bytes placed after it are independent, so a block can claim more
// or less than it has. extraPeerSize changes the size field of the message and leaves the bytes
// alone, so the declared end can lie inside the chain or past the frame.
Frame IPFrame(const std::vector<Block>& blocks, int extraPeerSize = 0) {
    size_t peer = 0;
    for (const Block& b : blocks) peer += 4 + b.payload;
    // Added as int because the adjustment may be negative: a chain of 55 bytes with -9 declares
    // 46.
    const size_t declared = static_cast<size_t>(static_cast<int>(peer) + extraPeerSize);
    Frame frame(24 + peer);
    frame.Put(2, 1, 0).Put(4, 4, 81).Put(12, 2, declared);
    size_t at = 24;
    // Gives each block its own payload value, 1 for the first and 2 for the second.
    uint8_t fill = 1;
    for (const Block& b : blocks) {
        frame.Put(at, 2, b.length).Put(at + 2, 1, b.type);
        for (size_t i = 0; i < b.payload; ++i) frame.Put(at + 4 + i, 1, fill);
        ++fill;
        at += 4 + b.payload;
    }
    return frame;
}

// The walk expects one GPD and then pairs of BD and RAW, and the index counts within the wanted
// type. Running out of bytes where a BD could start is a normal end with a debug text; running out
// where a RAW is due is an error. The walk returns at the wanted block, so a BD is found even if
// its RAW is missing. For BD and RAW a length of 4 is rejected and 5 is accepted.
TEST_F(FrameAccess, IpBlockWalk) {
    // The headers stand at 24, 34, 43, 55 and 66 and the payloads 4 bytes later, at 28, 38, 47, 59
    // and 70. The peer buffer has 55 bytes and ends at 79.
    const std::vector<Block> chain = {{6, 0, 6}, {5, 1, 5}, {8, 2, 8}, {7, 1, 7}, {9, 2, 9}};
    const struct {
        const char* name;
        // {6, 0, 9} places 3 bytes more than the GPD claims. That is too few for another 4-byte
        // header, so the walk ends there without an error.
        std::vector<Block> blocks;
        // With -9 the declared buffer ends at 24 + 46 = 70, where the last payload starts, so that
        // RAW has no byte left. With 300 a RAW of 200 would fit the declared size, but the frame
        // holds 8 bytes of it, and the frame end is the limit.
        int extraPeerSize;
        R8_DATA_TYPE type;
        // Ignored for a GPD. A negative index matches no block, so the walk runs to the end and
        // reports not found.
        int index;
        bool found;
        size_t offset;  // of the payload in the frame
        size_t outLen;
        // 0 means that no message is checked for this row.
        int priority;
        std::string message;
    } cases[] = {
        {"Gpd", chain, 0, R8_DATA_GPD, 0, true, 28, 6, 0, ""},
        {"GpdIgnoresTheIndex", chain, 0, R8_DATA_GPD, 5, true, 28, 6, 0, ""},
        {"FirstBd", chain, 0, R8_DATA_BD, 0, true, 38, 5, 0, ""},
        {"FirstRaw", chain, 0, R8_DATA_RAW, 0, true, 47, 8, 0, ""},
        {"SecondBd", chain, 0, R8_DATA_BD, 1, true, 59, 7, 0, ""},
        {"SecondRaw", chain, 0, R8_DATA_RAW, 1, true, 70, 9, 0, ""},
        {"IndexPastTheChain", chain, 0, R8_DATA_RAW, 2, false, 0, 0, ANDROID_LOG_DEBUG, "IP data is not found in trap."},
        {"NegativeIndex", chain, 0, R8_DATA_BD, -1, false, 0, 0, ANDROID_LOG_DEBUG, "IP data is not found in trap."},
        {"LowestIndex", chain, 0, R8_DATA_BD, INT32_MIN, false, 0, 0, ANDROID_LOG_DEBUG, "IP data is not found in trap."},
        {"GpdFillsThePeerBuffer", {{20, 0, 20}}, 0, R8_DATA_GPD, 0, true, 28, 20, 0, ""},
        {"GpdFillsThePeerBufferNoBd", {{20, 0, 20}}, 0, R8_DATA_BD, 0, false, 0, 0, ANDROID_LOG_DEBUG,
         "IP data is not found in trap."},
        {"GpdFillsThePeerBufferNoRaw", {{20, 0, 20}}, 0, R8_DATA_RAW, 0, false, 0, 0, ANDROID_LOG_DEBUG,
         "IP data is not found in trap."},
        {"ShortRemainderEndsTheWalk", {{6, 0, 9}}, 0, R8_DATA_BD, 0, false, 0, 0, ANDROID_LOG_DEBUG,
         "IP data is not found in trap."},
        {"GpdLongerThanThePeer", {{30, 0, 6}}, 0, R8_DATA_GPD, 0, false, 0, 0, ANDROID_LOG_ERROR, "GPD(30) len is invalid."},
        {"PeerOfOnlyAHeader", {{0, 0, 0}}, 0, R8_DATA_GPD, 0, false, 0, 0, ANDROID_LOG_ERROR, "GPD(0) len is invalid."},
        {"GpdWrongType", {{6, 3, 6}}, 0, R8_DATA_GPD, 0, false, 0, 0, ANDROID_LOG_ERROR,
         "Type(3) is not matched with GPD tpye (0)."},
        {"BdTooShort", {{6, 0, 6}, {4, 1, 4}, {8, 2, 8}}, 0, R8_DATA_RAW, 0, false, 0, 0, ANDROID_LOG_ERROR,
         "BD(4) len is invalid."},
        {"BdLongerThanTheRest", {{6, 0, 6}, {50, 1, 5}}, 0, R8_DATA_BD, 0, false, 0, 0, ANDROID_LOG_ERROR,
         "BD(50) len is invalid."},
        {"BdWrongType", {{6, 0, 6}, {5, 2, 5}, {8, 2, 8}}, 0, R8_DATA_BD, 0, false, 0, 0, ANDROID_LOG_ERROR,
         "Type(2) is not matched with BD tpye (1)."},
        {"RawTooShort", {{6, 0, 6}, {5, 1, 5}, {4, 2, 4}}, 0, R8_DATA_RAW, 0, false, 0, 0, ANDROID_LOG_ERROR,
         "RAW(4) len is invalid."},
        {"RawWrongType", {{6, 0, 6}, {5, 1, 5}, {8, 1, 8}}, 0, R8_DATA_RAW, 0, false, 0, 0, ANDROID_LOG_ERROR,
         "Type(1) is not matched with RAW tpye (2)."},
        {"BdWithoutRaw", {{6, 0, 6}, {5, 1, 5}}, 0, R8_DATA_RAW, 0, false, 0, 0, ANDROID_LOG_ERROR, "RAW(0) len is invalid."},
        {"BdFoundBeforeAMissingRaw", {{6, 0, 6}, {5, 1, 5}}, 0, R8_DATA_BD, 0, true, 38, 5, 0, ""},
        {"DeclaredSizeHidesTheRaw", chain, -9, R8_DATA_RAW, 1, false, 0, 0, ANDROID_LOG_ERROR, "RAW(9) len is invalid."},
        {"DeclaredSizeBeyondTheFrame", {{6, 0, 6}, {5, 1, 5}, {200, 2, 8}}, 300, R8_DATA_RAW, 0, false, 0, 0,
         ANDROID_LOG_ERROR, "RAW(200) len is invalid."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Frame frame = IPFrame(c.blocks, c.extraPeerSize);
        log.Take();
        const uint8_t* out = nullptr;
        size_t outLen = 99;
        EXPECT_EQ(decoder->GetIPDataWithDataTypeAndIndex(81, c.type, c.index, frame.data(), frame.size(), &out, outLen),
                  c.found);
        if (c.found) {
            EXPECT_EQ(out, frame.data() + c.offset);
            EXPECT_EQ(outLen, c.outLen);
        }
        if (c.priority != 0) {
            EXPECT_TRUE(log.Has(c.priority, c.message)) << c.message;
        }
    }
}

TEST_F(FrameAccess, IpBlockWalkNeedsAPeerBuffer) {
    Frame frame = IPFrame({{6, 0, 6}});
    const uint8_t* out = nullptr;
    size_t outLen = 0;
    log.Take();
    // This call and the next two end with the same text: message 77 has no peer buffer, 82 has its
    // offset at 5000, and 13 bytes do not reach offset 24. The offset is tested before the size
    // field is read, so the cut size field in the third call adds no text.
    EXPECT_FALSE(decoder->GetIPDataWithDataTypeAndIndex(77, R8_DATA_GPD, 0, frame.data(), frame.size(), &out, outLen));
    EXPECT_FALSE(decoder->GetIPDataWithDataTypeAndIndex(82, R8_DATA_GPD, 0, frame.data(), frame.size(), &out, outLen));
    EXPECT_FALSE(decoder->GetIPDataWithDataTypeAndIndex(81, R8_DATA_GPD, 0, frame.data(), 13, &out, outLen));
    EXPECT_FALSE(decoder->GetIPDataWithDataTypeAndIndex(81, R8_DATA_GPD, 0, nullptr, 0, &out, outLen));
    EXPECT_EQ(log.Texts(ANDROID_LOG_ERROR),
              (std::vector<std::string>{"IP packet peer buffer offset is not found in desc file.",
                                        "IP packet peer buffer offset is not found in desc file.",
                                        "IP packet peer buffer offset is not found in desc file.",
                                        "Bad parameters. pData = [(nil)], len = [0]"}));
    log.Take();
    // One byte from offset 24 on is less than a block header, and the GPD length is then reported
    // as 0.
    EXPECT_FALSE(decoder->GetIPDataWithDataTypeAndIndex(81, R8_DATA_GPD, 0, frame.data(), 25, &out, outLen));
    EXPECT_TRUE(log.Has(ANDROID_LOG_ERROR, "GPD(0) len is invalid."));
    TempDir other;
    std::string withoutSize = kLayout;
    // Removes the position of the size field and keeps the rest of the layout. If kLayout no
    // longer holds exactly this line, find returns npos and erase throws std::out_of_range.
    withoutSize.erase(withoutSize.find("MSG_PEERSIZE_OFFSET,12,2\n"), std::strlen("MSG_PEERSIZE_OFFSET,12,2\n"));
    auto noSize = LoadLayout(other, withoutSize);
    log.Take();
    EXPECT_FALSE(noSize->GetIPDataWithDataTypeAndIndex(81, R8_DATA_GPD, 0, frame.data(), frame.size(), &out, outLen));
    EXPECT_EQ(log.Texts(ANDROID_LOG_ERROR),
              (std::vector<std::string>{"m_msgPeerBufferSize was not initializaed. Don't know how to get peer buffer size.",
                                        "IP packet peer buffer size is not found in msg raw data."}));
}

TEST_F(FrameAccess, NamesAndIds) {
    EXPECT_STREQ(decoder->GetMsgString(TRAP_TYPE_EM, 77), "MSG_A");
    EXPECT_STREQ(decoder->GetMsgString(TRAP_TYPE_OTA, 4100), "LTE_RRC_DL_DCCH");
    log.Take();
    // IDs are looked up within the given type: 77 is an EM message and so unknown as OTA. A failed
    // lookup is logged at debug level, not as an error.
    EXPECT_EQ(decoder->GetMsgString(TRAP_TYPE_EM, 999), nullptr);
    EXPECT_EQ(decoder->GetMsgString(TRAP_TYPE_OTA, 77), nullptr);
    EXPECT_EQ(decoder->GetMsgString(TRAP_TYPE_ICD_RECORD, 77), nullptr);
    EXPECT_EQ(log.Texts(ANDROID_LOG_DEBUG),
              (std::vector<std::string>{"No such message. Type: [3], MsgId: [999].", "No such message. Type: [2], MsgId: [77].",
                                        "Bad type: [7]"}));

    TRAP_TYPE type = TRAP_TYPE_NONE;
    uint64_t id = 0;
    ASSERT_TRUE(decoder->GetMsgByString("MSG_A", type, id));
    EXPECT_EQ(type, TRAP_TYPE_EM);
    EXPECT_EQ(id, 77u);
    // A name known as both an OTA message and a message is taken as the OTA message.
    ASSERT_TRUE(decoder->GetMsgByString("SHARED_NAME", type, id));
    EXPECT_EQ(type, TRAP_TYPE_OTA);
    EXPECT_EQ(id, 7u);
    // ERRC_TRACE is also an IP trace name (301): the traces of OTA_INFO are searched first.
    ASSERT_TRUE(decoder->GetTraceIDByString("ERRC_TRACE", id));
    EXPECT_EQ(id, 100u);
    ASSERT_TRUE(decoder->GetTraceIDByString("IP_UL", id));
    EXPECT_EQ(id, 300u);
    uint64_t em = 0;
    ASSERT_TRUE(decoder->GetEMIDByMsgID(80, em));
    EXPECT_EQ(em, 5u);
    log.Take();
    // A null name and a message without an EM ID are errors, while the unknown names further down
    // are reported at debug level.
    EXPECT_FALSE(decoder->GetMsgByString(nullptr, type, id));
    EXPECT_FALSE(decoder->GetTraceIDByString(nullptr, id));
    EXPECT_FALSE(decoder->GetEMIDByMsgID(999, em));
    EXPECT_EQ(log.Texts(ANDROID_LOG_ERROR),
              (std::vector<std::string>{"szMsgName is NULL", "szTraceName is NULL",
                                        "GetEMIDByMsgID(): Layout file no recode EM ID for msg id(999)."}));
    log.Take();
    // Names are matched with their case, and the name of an OTA message is not accepted as a trace
    // name.
    EXPECT_FALSE(decoder->GetMsgByString("msg_a", type, id));
    EXPECT_FALSE(decoder->GetTraceIDByString("LTE_RRC_DL_DCCH", id));
    EXPECT_EQ(log.Texts(ANDROID_LOG_DEBUG), (std::vector<std::string>{"Message name [msg_a] is not found!",
                                                                      "Trace name [LTE_RRC_DL_DCCH] is not found!"}));
}

// The layout gives 4294967299 for one version, which is 2^32 + 3, so the int result is 3. Types
// that the layout leaves out give false, and so do the cast values 15 and -1.
TEST_F(FrameAccess, ModemFacts) {
    const struct {
        PROTOCOL_STACK_VERSION_TYPE type;
        bool found;
        int version;
    } versions[] = {
        {RRC_MAJOR_VERSION, true, 16}, {RRC_MINOR_VERSION, true, 6}, {NAS_MAJOR_VERSION, true, 15},
        {EMAC_RELEASE_VERSION, true, 3},  // the low 32 bits
        {EPDCP_RELEASE_VERSION, true, 2}, {RRC_RELEASE_VERSION, false, 0}, {EMAC_MAJOR_VERSION, false, 0},
        {static_cast<PROTOCOL_STACK_VERSION_TYPE>(15), false, 0}, {static_cast<PROTOCOL_STACK_VERSION_TYPE>(-1), false, 0},
    };
    for (const auto& v : versions) {
        // Preset to a number that no row expects, so a found version must have been written by the
        // call.
        int version = -7;
        EXPECT_EQ(decoder->MDInfo_GetProtocolVersion(v.type, version), v.found) << v.type;
        if (v.found) {
            EXPECT_EQ(version, v.version) << v.type;
        }
    }
    uint64_t value = 0;
    EXPECT_EQ(decoder->MDInfo_GetTimePrecision(value), 0);
    EXPECT_EQ(value, 64u);
    EXPECT_EQ(decoder->MDInfo_GetEMFilterFeildLength(value), 0);
    EXPECT_EQ(value, 2u);
    EXPECT_EQ(decoder->MDInfo_GetEMFilterTotalEMNumber(value), 0);
    EXPECT_EQ(value, 300u);
}

// The argument counts SIMs from 0 and the layout counts from 1: sim 0 reads
// EM_UPDATE_INFO_REQ_OFFSET_1 and sim 2 reads the one ending in 3. The status keeps two failures
// apart: 2 for a valid SIM whose offset was not loaded, 1 for an index above 3.
TEST_F(FrameAccess, EmFilterOffsets) {
    const struct {
        uint32_t sim;
        int status;
        uint64_t value;
    } cases[] = {{0, 0, 64}, {1, 2, 0}, {2, 0, 1264}, {3, 2, 0}, {4, 1, 0}, {0xFFFFFFFF, 1, 0}};
    for (const auto& c : cases) {
        uint64_t value = 0;
        EXPECT_EQ(decoder->MDInfo_GetEMFilterOffset(c.sim, value), c.status) << c.sim;
        if (c.status == 0) {
            EXPECT_EQ(value, c.value);
        }
    }
    EXPECT_TRUE(log.Has(ANDROID_LOG_ERROR, "Failed to get em filter offset, because simIndex(4) is over 3."));
}

// IsSupportedDEF names the first missing fact in the order EM ID mapping, field length, EM number,
// offset. The second row lacks just the mapping and gets the same text as the bare base. The
// offset has to be the one of the first SIM; the one ending in 2 does not count on its own.
TEST(ModemFactsNotLoaded, StatusesAndSupport) {
    VerboseMonitorLog log;
    TempDir dir;
    const std::string base = "#OTA_INFO\nOTA_TRACE_ID_OFFSET,4,4\nOTA_SIM_IDX_OFFSET,2,1\n#MSG_INFO\nMSG_ID_OFFSET,4,4\n"
                             "SIM_IDX_OFFSET,2,1\n";
    const std::string mapping = "#MSG_EM_ID_MAPPING\n1,0\n";
    // This piece and the ones below open the EM_FILTER_INFO section anew, so they can be joined
    // freely. The loader has to add to what an earlier section of that name gave and not start
    // over.
    const std::string len = "#EM_FILTER_INFO\nEM_UPDATE_INFO_STATUS_SIZE,1\n";
    const std::string num = "#EM_FILTER_INFO\nEM_UPDATE_INFO_REQ_ARRAY_NUM,10\n";
    const std::string off1 = "#EM_FILTER_INFO\nEM_UPDATE_INFO_REQ_OFFSET_1,0\n";
    const std::string off2 = "#EM_FILTER_INFO\nEM_UPDATE_INFO_REQ_OFFSET_2,40\n";
    const struct {
        std::string layout;
        bool supported;
        const char* missing;
    } cases[] = {
        {base, false, "IsSupportedDEF, m_mapEMID = 0."},
        {base + len + num + off1, false, "IsSupportedDEF, m_mapEMID = 0."},
        {base + mapping + num + off1, false, "IsSupportedDEF, emFilterFieldLength = 0."},
        {base + mapping + len + off1, false, "IsSupportedDEF, emFilterTotalEMNumber = 0."},
        {base + mapping + len + num + off2, false, "IsSupportedDEF, emFilterOffset = 0."},
        {base + mapping + len + num + off1, true, nullptr},  // an offset of 0 counts as loaded
    };
    for (const auto& c : cases) {
        const std::string path = dir.Write("mdm_layout_desc_def.dat", c.layout);
        FrameDecoder decoder(path.c_str());
        // Removes the messages from loading, because the complete debug list is compared with the
        // one text expected from IsSupportedDEF.
        log.Take();
        EXPECT_EQ(decoder.IsSupportedDEF(), c.supported);
        auto debug = log.Texts(ANDROID_LOG_DEBUG);
        if (c.missing != nullptr) {
            EXPECT_EQ(debug, std::vector<std::string>{c.missing});
        } else {
            EXPECT_TRUE(debug.empty());
        }
    }
    // Reads as an empty file. The decoder can still be built and queried, and the getters report
    // that nothing was loaded: 1 for the first three, 2 for the offset and false for the version.
    FrameDecoder empty("/dev/null");
    uint64_t value = 0;
    EXPECT_EQ(empty.MDInfo_GetTimePrecision(value), 1);
    EXPECT_EQ(empty.MDInfo_GetEMFilterFeildLength(value), 1);
    EXPECT_EQ(empty.MDInfo_GetEMFilterTotalEMNumber(value), 1);
    EXPECT_EQ(empty.MDInfo_GetEMFilterOffset(0, value), 2);
    int version = 0;
    EXPECT_FALSE(empty.MDInfo_GetProtocolVersion(RRC_MAJOR_VERSION, version));
}

}  // namespace
