// The shipped layout fixture: it loads cleanly and names every EM message and field path the translators
// read, so that later suites can build EM frames from it by name.
#include <android/log.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "decoder/DecoderTestSupport.h"
#include "libmdmonitor/decoder/FrameDecoder.h"

using namespace libmdmonitor;
using decoder_test::Frame;
using decoder_test::VerboseMonitorLog;

namespace {

// Checks the shipped layout through one FrameDecoder that is loaded once and shared by the tests
// of the suite. The errors caught while loading are kept aside, and the first test judges them
// later. Message names become IDs and field paths become offsets through the decoder itself;
// frames are then built at those positions and parsed back, so a test fails when the layout and
// the decoder disagree. A table of messages and paths drives one test, while others build whole
// frames with peer buffers, an IP block chain or an OTA block.
class ShippedLayout : public ::testing::Test {
protected:
    // The log capture has to exist before the decoder is constructed, because the constructor
    // loads the layout and its messages would otherwise be missed. The capture ends with this
    // function, so the error texts are copied for the test that reads them later.
    static void SetUpTestSuite() {
        VerboseMonitorLog log;
        decoder = new FrameDecoder(decoder_test::FixturePath().c_str());
        errors = new std::vector<std::string>(log.Texts(ANDROID_LOG_ERROR));
    }
    static void TearDownTestSuite() {
        delete decoder;
        delete errors;
    }
    // Uses EXPECT because ASSERT needs a function returning void. An unknown name therefore
    // records a failure and the test goes on with the ID as the lookup left it, starting from 0.
    static uint64_t MsgID(const char* name) {
        TRAP_TYPE type = TRAP_TYPE_NONE;
        uint64_t id = 0;
        EXPECT_TRUE(decoder->GetMsgByString(name, type, id)) << name;
        EXPECT_EQ(type, TRAP_TYPE_EM) << name;
        return id;
    }
    // Writes a value into the frame at the named field of the message.
    static void Set(Frame& frame, uint64_t msgID, const std::string& field, uint64_t value) {
        // A failed ASSERT leaves this function but not the calling test, which then goes on with a
        // frame that lacks the value.
        uint64_t offset = 0, size = 0;
        ASSERT_TRUE(decoder->GetEMFieldInfoByID(msgID, field.c_str(), offset, size)) << field;
        frame.Put(offset, size, value);
    }

    static FrameDecoder* decoder;
    static std::vector<std::string>* errors;
};

FrameDecoder* ShippedLayout::decoder = nullptr;
std::vector<std::string>* ShippedLayout::errors = nullptr;

TEST_F(ShippedLayout, LoadsWithoutErrors) {
    // Release numbers of 0 bring the zero notice of the Number conversion, nothing else.
    for (const std::string& e : *errors) EXPECT_EQ(e.rfind("strtoull return 0 [", 0), 0u) << e;
    EXPECT_TRUE(decoder->IsSupportedDEF());
    // Sixteen bytes with just an ID at offset 4 are enough to classify a primitive; no named field
    // is needed.
    Frame frame(16);
    frame.Put(4, 4, MsgID("MSG_ID_EM_L4C_MDMI_RAT_INFO_IND"));
    FRAME_INFO info = {};
    EXPECT_TRUE(decoder->ParseFrameInfo(DHL_PRIMITIVE, 0, frame.data(), frame.size(), info));
}

// Paths with %zu are expanded for every index the layout carries.
struct MessageFields {
    const char* message;
    std::vector<std::string> paths;
};

// The pattern itself is the format string, so it must hold exactly one %zu and no other
// conversion. "info[%zu].plmn_details" with a count of 8 gives info[0].plmn_details to
// info[7].plmn_details. A path longer than 255 characters would be cut.
std::vector<std::string> Expand(const std::string& pattern, size_t count) {
    std::vector<std::string> out;
    for (size_t i = 0; i < count; ++i) {
        char path[256];
        std::snprintf(path, sizeof path, pattern.c_str(), i);
        out.push_back(path);
    }
    return out;
}

// Needs two %zu, the outer index first. The inner index runs fastest: 4 frequencies with 8 cells
// give 32 paths, from [0][0] to [0][7], then [1][0] and so on.
std::vector<std::string> Expand2(const std::string& pattern, size_t outer, size_t inner) {
    std::vector<std::string> out;
    for (size_t i = 0; i < outer; ++i)
        for (size_t j = 0; j < inner; ++j) {
            char path[256];
            std::snprintf(path, sizeof path, pattern.c_str(), i, j);
            out.push_back(path);
        }
    return out;
}

std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const std::vector<MessageFields>& TranslatorFields() {
    // The layout must carry at least this many array elements, or a path lookup fails. With these
    // counts the INTRARAT entry grows to 3 + 4*8 + 2*4 + 3*4*8 = 139 paths and the PLMN list entry
    // to 4 + 9*8 = 76.
    constexpr size_t kIntraCells = 8, kFreqs = 4, kInterCells = 8, kPlmns = 8;
    // Built on the first call and kept until the process ends, so the returned reference stays
    // valid.
    static const std::vector<MessageFields> fields = {
        {"MSG_ID_EM_MM_GMM_STATE_INFO_IND",
         {"type", "rat", "mm_main_state", "mm_idle_sub_state", "mm_update_status", "gmm_main_state",
          "gmm_reg_sub_state", "gmm_dereg_sub_state", "gmm_update_status"}},
        {"MSG_ID_EM_ERRC_MOB_MEAS_INTRARAT_INFO_IND",
         Join({{"intra_info.cell_num", "serving_info.earfcn", "inter_info.freq_num"},
               Expand("intra_info.intra_cell[%zu].valid", kIntraCells),
               Expand("intra_info.intra_cell[%zu].is_detected_cell", kIntraCells),
               Expand("intra_info.intra_cell[%zu].is_barred_cell", kIntraCells),
               Expand("intra_info.intra_cell[%zu].pci", kIntraCells),
               Expand("inter_info.inter_freq[%zu].cell_num", kFreqs),
               Expand("inter_info.inter_freq[%zu].earfcn", kFreqs),
               Expand2("inter_info.inter_freq[%zu].inter_cell[%zu].valid", kFreqs, kInterCells),
               Expand2("inter_info.inter_freq[%zu].inter_cell[%zu].is_detected_cell", kFreqs, kInterCells),
               Expand2("inter_info.inter_freq[%zu].inter_cell[%zu].pci", kFreqs, kInterCells)})},
        {"MSG_ID_EM_L4C_MDMI_RAT_INFO_IND", {"mdmi_rat_info"}},
        {"MSG_ID_EM_NWSEL_PLMN_LIST_CNF_INFO_IND",
         Join({{"num_available_plmns", "curr_sys_tick", "curr_wall_clock.ms_msb_utc_counter",
                "curr_wall_clock.ms_lsb_utc_counter"},
               Expand("info[%zu].plmn_details", kPlmns), Expand("info[%zu].plmn_id[0]", kPlmns),
               Expand("info[%zu].plmn_id[1]", kPlmns), Expand("info[%zu].plmn_id[2]", kPlmns),
               Expand("info_freq[%zu].band_ind", kPlmns), Expand("info_freq[%zu].dl_arfcn", kPlmns),
               Expand("info_freq[%zu].ul_arfcn", kPlmns), Expand("info_freq[%zu].time_scan_start", kPlmns),
               Expand("info_freq[%zu].time_scan_end", kPlmns)})},
        {"MSG_ID_EM_LTECSR_RTP_OTA_MSG_IND", {"dir", "payload_len"}},
        {"MSG_ID_EM_IMC_SIP_INFO_IND", {"direction", "rat_type", "sip_method", "sip_msg_type", "response_code"}},
        {"MSG_ID_EM_IMC_CALL_INFO_IND", {"session_type", "call_state", "call_type", "call_id", "is_mt_call"}},
        {"MSG_ID_EM_LTECSR_RTP_CODEC_IND", {"ssrc", "codec_type", "codec_rate"}},
        {"MSG_ID_EM_LTECSR_RTP_PACKET_LOSS_IND", {"ssrc", "pkt_loss_count"}},
        {"MSG_ID_EM_LTECSR_RTP_JITTER_IND", {"ssrc", "jitter"}},
        {"MSG_ID_EM_LTECSR_RTP_JITTER_BUFFER_DELAY_IND", {"ssrc", "rtp_sn", "jitter_buffer_delay"}},
        {"MSG_ID_EM_CC_CALL_INFO_IND", {"dir", "is_emergency_call", "state", "aux_state", "call_mode"}},
        {"MSG_ID_EM_DDM_L2WHO_EVENT_IND",
         {"para.is_ho_attempt", "para.epdg_ip_addr[0]", "para.epdg_ip_addr_len", "para.is_succ", "para.apn[0]",
          "para.is_call_active", "para.cause"}},
        {"MSG_ID_EM_DDM_W2LHO_EVENT_IND",
         {"para.is_ho_attempt", "para.epdg_ip_addr[0]", "para.epdg_ip_addr_len", "para.is_succ", "para.apn[0]",
          "para.is_call_active", "para.cause"}},
        {"MSG_ID_EM_WO_DPD_INTERVAL_INFO_IND", {"apn[0]", "interval"}},
        {"MSG_ID_EM_LPP_MSG_STATUS_STATISTICS_IND",
         {"numRequest", "numRequestLocationInfoAndAck", "numRequestLocationInfo", "numProvide",
          "numProvideLocationInfoAndAck", "numProvideLocationInfo"}},
        {"MSG_ID_EM_LPP_MSG_INFO_IND", {"rawMessagePDU[0]", "totalMessageLength", "rawMessagePDULength", "lppType"}},
    };
    return fields;
}

// Resolves a message from name to ID and back before looking up its paths. A missing path ends the
// test at once, so entries further down the table stay unchecked until it is found.
TEST_F(ShippedLayout, NamesEveryFieldTheTranslatorsRead) {
    for (const MessageFields& m : TranslatorFields()) {
        SCOPED_TRACE(m.message);
        const uint64_t id = MsgID(m.message);
        EXPECT_STREQ(decoder->GetMsgString(TRAP_TYPE_EM, id), m.message);
        uint64_t em = 0;
        EXPECT_TRUE(decoder->GetEMIDByMsgID(id, em));
        uint64_t filterSize = 0;
        ASSERT_EQ(decoder->MDInfo_GetEMFilterTotalEMNumber(filterSize), 0);
        // The EM number has to be below the filter's total; a number equal to the total is already
        // outside.
        EXPECT_LT(em, filterSize);
        for (const std::string& path : m.paths) {
            uint64_t offset = 0, size = 0;
            ASSERT_TRUE(decoder->GetEMFieldInfoByID(id, path.c_str(), offset, size)) << path;
            EXPECT_GE(offset, 16u) << path;  // after the primitive header
            // These are the widths GetValueFromBuffer accepts. A field of 3 bytes would be found
            // by name and still could not be read as a number.
            EXPECT_TRUE(size == 1 || size == 2 || size == 4 || size == 8) << path;
        }
    }
}

// Element [0] stands for the whole array. GetEMFieldBuf multiplies the requested count by the
// element size, so only a size of 1 makes 16 elements mean 16 bytes.
TEST_F(ShippedLayout, ByteArraysHoldWhatTheTranslatorsAskFor) {
    const struct {
        const char* message;
        const char* first;
        const char* next;  // the field after the array
        uint64_t bytes;
    } arrays[] = {
        {"MSG_ID_EM_DDM_L2WHO_EVENT_IND", "para.epdg_ip_addr[0]", "para.apn[0]", 16},
        {"MSG_ID_EM_WO_DPD_INTERVAL_INFO_IND", "apn[0]", nullptr, 100},
        {"MSG_ID_EM_LPP_MSG_INFO_IND", "rawMessagePDU[0]", nullptr, 3000},
    };
    for (const auto& a : arrays) {
        const uint64_t id = MsgID(a.message);
        uint64_t offset = 0, size = 0;
        ASSERT_TRUE(decoder->GetEMFieldInfoByID(id, a.first, offset, size));
        EXPECT_EQ(size, 1u);
        // Where a field follows the array, the gap between the two offsets gives the array's
        // length. The arrays without such a neighbour are checked by the buffer read alone.
        if (a.next != nullptr) {
            uint64_t nextOffset = 0;
            ASSERT_TRUE(decoder->GetEMFieldInfoByID(id, a.next, nextOffset, size));
            EXPECT_EQ(nextOffset - offset, a.bytes) << a.first;
        }
        // The frame ends exactly with the array. As GetEMFieldBuf cuts its result at the frame
        // end, a frame one byte shorter would give one byte less.
        Frame frame(offset + a.bytes);
        size_t got = 0;
        EXPECT_EQ(decoder->GetEMFieldBuf(id, frame.data(), frame.size(), a.first, a.bytes, got), frame.data() + offset);
        EXPECT_EQ(got, a.bytes) << a.first;
    }
}

// Fills a SIP indication by field name and reads it back through the parser. The text has 54
// bytes, so the size field holds 62, and the decoder must take the 8 header bytes off again to
// return exactly the text.
TEST_F(ShippedLayout, SipMessageWithItsPeerBuffer) {
    const uint64_t sip = MsgID("MSG_ID_EM_IMC_SIP_INFO_IND");
    uint64_t peerOffset = 0;
    ASSERT_TRUE(decoder->GetMsgPeerBufferOffset(sip, peerOffset));
    const std::string text = "SIP/2.0 200 OK\r\nCSeq: 2 REGISTER\r\nCall-ID: abc@ims\r\n\r\n";
    Frame frame(peerOffset + text.size());
    frame.Put(2, 1, 1).Put(4, 4, sip).Put(12, 2, text.size() + 8);  // the size counts the 8-byte peer header
    Set(frame, sip, "direction", 1);
    Set(frame, sip, "rat_type", 0);
    Set(frame, sip, "sip_method", 0);
    Set(frame, sip, "sip_msg_type", 1);
    Set(frame, sip, "response_code", 200);
    frame.Bytes(peerOffset, std::vector<uint8_t>(text.begin(), text.end()));

    FRAME_INFO info = {};
    ASSERT_TRUE(decoder->ParseFrameInfo(DHL_PRIMITIVE, 0, frame.data(), frame.size(), info));
    EXPECT_EQ(info.trapType, TRAP_TYPE_EM);
    // The raw SIM value 1 at offset 2 comes out as 2, since the reported index counts from 1.
    EXPECT_EQ(info.simIdx, 2u);
    EXPECT_EQ(info.msgID, sip);
    int64_t code = 0;
    ASSERT_TRUE(decoder->GetEMFieldVal(sip, frame.data(), frame.size(), "response_code", true, code));
    EXPECT_EQ(code, 200);
    uint64_t peerLen = 0;
    const uint8_t* peer = decoder->GetMsgPeerBufferData(peerLen, sip, frame.data(), frame.size());
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(peer), peerLen), text);
}

TEST_F(ShippedLayout, RtpAndIpMessagesHavePeerBuffers) {
    uint64_t offset = 0;
    EXPECT_TRUE(decoder->GetMsgPeerBufferOffset(MsgID("MSG_ID_EM_LTECSR_RTP_OTA_MSG_IND"), offset));
    // The IP packet indication carries a GPD/BD/RAW chain without a peer header.
    const uint64_t ip = MsgID("MSG_ID_IPCORE_DL_PKT_IND");
    ASSERT_TRUE(decoder->GetMsgPeerBufferOffset(ip, offset));
    // Three blocks, each with a 4-byte header that starts with the payload length in two
    // little-endian bytes and then the type: 10 + 9 + 9 = 28 bytes. The last two payloads have 5
    // bytes, as a length of 4 is rejected for these types.
    const std::vector<uint8_t> chain = {6, 0, 0, 0, 1, 2, 3, 4, 5, 6, 5, 0, 1, 0, 9, 9, 9, 9, 9,
                                        5, 0, 2, 0, 0x45, 0, 0, 20, 0};
    Frame frame(offset + chain.size());
    frame.Put(4, 4, ip).Put(12, 2, chain.size()).Bytes(offset, chain);
    const uint8_t* out = nullptr;
    size_t len = 0;
    ASSERT_TRUE(decoder->GetIPDataWithDataTypeAndIndex(ip, R8_DATA_RAW, 0, frame.data(), frame.size(), &out, len));
    EXPECT_EQ(len, 5u);
    EXPECT_EQ(out[0], 0x45);
}

TEST_F(ShippedLayout, OtaTraceOfARrcMessage) {
    uint64_t trace = 0, global = 0;
    TRAP_TYPE type = TRAP_TYPE_NONE;
    ASSERT_TRUE(decoder->GetTraceIDByString("ERRC_OTA_MSG_TRACE", trace));
    ASSERT_TRUE(decoder->GetMsgByString("LTE_RRC_DL_DCCH", type, global));
    EXPECT_EQ(type, TRAP_TYPE_OTA);
    uint64_t blockAt = 0;
    // No frame exists yet. With the marker search off the offset comes from the layout alone, so a
    // null pointer and a length of 0 are accepted.
    ASSERT_TRUE(decoder->GetOTAOffset(trace, nullptr, 0, blockAt, false));
    const std::vector<uint8_t> rrc = {0x22, 0x0A, 0x1C};
    // Ten bytes stand before the raw message: 4 for the marker, 2 for the size of the global ID, 2
    // for the ID and 2 for the raw length.
    Frame frame(blockAt + 10 + rrc.size());
    // The raw SIM value 6 must come out as 3 below, a mapping that the layout has to supply. Byte
    // 12 is read back as the direction field.
    frame.Put(2, 1, 6).Put(4, 4, trace).Put(12, 1, 1);
    frame.Bytes(blockAt, {0x8F, 0x9A, 0x9A, 0x8D}).Put(blockAt + 4, 2, 2).Put(blockAt + 6, 2, global);
    frame.Put(blockAt + 8, 2, rrc.size()).Bytes(blockAt + 10, rrc);
    FRAME_INFO info = {};
    ASSERT_TRUE(decoder->ParseFrameInfo(DHL_INDEX_TRACE, 0, frame.data(), frame.size(), info));
    EXPECT_EQ(info.trapType, TRAP_TYPE_OTA);
    EXPECT_EQ(info.simIdx, 3u);
    EXPECT_EQ(info.otaGlobalID, global);
    int64_t direction = 0;
    EXPECT_TRUE(decoder->GetTraceFieldVal(trace, frame.data(), frame.size(), "direction", false, direction));
    EXPECT_EQ(direction, 1);
    uint64_t rawLen = 0;
    const uint8_t* raw = decoder->GetOTARawData(rawLen, trace, frame.data(), frame.size());
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(raw, raw + rawLen), rrc);
}

TEST_F(ShippedLayout, ModemFacts) {
    int version = 0;
    ASSERT_TRUE(decoder->MDInfo_GetProtocolVersion(RRC_MAJOR_VERSION, version));
    EXPECT_EQ(version, 16);
    // Each type below the count must be present in the layout, so a new enumerator without a
    // matching entry fails here.
    for (int t = 0; t < static_cast<int>(PROTOCOL_STACK_VERSION_COUNT); ++t)
        EXPECT_TRUE(decoder->MDInfo_GetProtocolVersion(static_cast<PROTOCOL_STACK_VERSION_TYPE>(t), version)) << t;
    uint64_t value = 0;
    // These getters return a status in which 0 means success, unlike the version lookup, which
    // returns true.
    EXPECT_EQ(decoder->MDInfo_GetTimePrecision(value), 0);
    EXPECT_EQ(decoder->MDInfo_GetEMFilterFeildLength(value), 0);
    EXPECT_EQ(value, 1u);
    uint64_t previous = 0;
    // SIM 0 has no predecessor and supplies the first value to compare with, so four SIMs give
    // three gaps.
    for (uint32_t sim = 0; sim < 4; ++sim) {
        ASSERT_EQ(decoder->MDInfo_GetEMFilterOffset(sim, value), 0) << sim;
        if (sim > 0) {
            EXPECT_GE(value - previous, 512u);  // the SIM arrays do not overlap
        }
        previous = value;
    }
}

}  // namespace
