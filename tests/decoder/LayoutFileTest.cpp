// The layout description file: grammar, token shapes, sections and their collectors, the search for the
// file and the registry of decoders.
#include <android/log.h>
#include <gtest/gtest.h>
#include <sys/system_properties.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "decoder/DecoderTestSupport.h"
#include "libmdmonitor/decoder/FrameDecoder.h"
#include "mdmi_platform/properties.h"

using namespace libmdmonitor;
using decoder_test::Frame;
using decoder_test::TempDir;
using decoder_test::VerboseMonitorLog;

namespace {

// The four positions a layout must give before it loads, ending in a newline so that a case can
// append its own sections. OTA and MSG frames share the same shape here: a 4-byte ID at offset 4
// and a 1-byte SIM value at offset 2. Appending "#MSG_INFO" again reopens that section rather than
// starting a fresh table.
const std::string kMandatory =
    "#OTA_INFO\n"
    "OTA_TRACE_ID_OFFSET,4,4\n"
    "OTA_SIM_IDX_OFFSET,2,1\n"
    "#MSG_INFO\n"
    "MSG_ID_OFFSET,4,4\n"
    "SIM_IDX_OFFSET,2,1\n";

// Members are destroyed in reverse order of declaration, so the decoder goes first, while the log
// capture and the folder still exist. Load replaces the decoder, so a test can load twice without
// entries of the first text showing up in the second.
class LayoutFile : public ::testing::Test {
protected:
    // A decoder without a layout, then the given text loaded into it.
    bool Load(const std::string& text) {
        // /dev/null reads as an empty file, so the load done by the constructor collects nothing
        // and leaves no positions or names behind.
        decoder = std::make_unique<FrameDecoder>("/dev/null");
        const std::string path = dir.Write("mdm_layout_desc_test.dat", text);
        // Drops what the constructor logged about its own load. Without this, a message expected
        // from the text under test could be satisfied by the earlier load of /dev/null.
        log.Take();
        return decoder->LoadFromDESC(path.c_str());
    }
    // Uses EXPECT rather than ASSERT because the fatal macros need a function returning void. When
    // the read fails, the test is marked as failed and the caller normally still sees 0.
    uint64_t MsgIdOf(const Frame& frame) {
        uint64_t id = 0;
        EXPECT_TRUE(decoder->GetMsgID(frame.data(), frame.size(), id));
        return id;
    }

    TempDir dir;
    VerboseMonitorLog log;
    std::unique_ptr<FrameDecoder> decoder;
};

TEST_F(LayoutFile, MandatoryPositionsLoad) {
    EXPECT_TRUE(Load(kMandatory));
    EXPECT_TRUE(log.Has(ANDROID_LOG_DEBUG, "MSG_ID_OFFSET offset: [4], size: [4]"));
    EXPECT_TRUE(log.Has(ANDROID_LOG_DEBUG, "SIM_IDX_OFFSET offset: [2], size: [1]"));
    EXPECT_TRUE(log.Has(ANDROID_LOG_DEBUG, "OTA_TRACE_ID_OFFSET offset: [4], size: [4]"));
    EXPECT_TRUE(log.Has(ANDROID_LOG_DEBUG, "OTA_SIM_IDX_OFFSET offset: [2], size: [1]"));
    // The message carries the path exactly as it was passed in, which ties the success report to
    // this file and not to the constructor's load.
    EXPECT_TRUE(log.Has(ANDROID_LOG_DEBUG, "Load Layout DESC [" + dir.path() + "/mdm_layout_desc_test.dat] successfully."));
}

// Each case: the layout text, whether it loads, and one message it must log (priority 0: none asserted).
struct GrammarCase {
    // Also becomes the suffix of the generated test name, so it must be unique within the suite
    // and hold only characters that are valid in an identifier.
    const char* name;
    // The whole file content. Line ends are written out because the difference between "\n" and
    // "\r\n" decides several cases.
    std::string text;
    bool loads;
    // No Android message priority in these cases has the value 0, so 0 is free to mean that the
    // log is not checked. Such cases still check the result of the load.
    int priority;
    std::string message;
};

// A case is shown by its name: the default printer would dump the bytes of the structure, heap addresses
// among them.
void PrintTo(const GrammarCase& c, std::ostream* os) { *os << c.name; }

// Inherits the plain fixture for Load and the log, and adds only the parameter. The TEST_F tests
// stay bound to LayoutFile and are not repeated for each grammar case.
class LayoutGrammar : public LayoutFile, public ::testing::WithParamInterface<GrammarCase> {};

// Load must run before the log is read, since it empties the log and then fills it with the
// messages of this text. The result and the message are checked separately because they are
// independent: a zero offset logs at error priority and still loads, while an unknown section is
// reported at debug priority and the load fails later for want of a position.
TEST_P(LayoutGrammar, LoadsOrStopsWithItsMessage) {
    const GrammarCase& c = GetParam();
    EXPECT_EQ(Load(c.text), c.loads);
    if (c.priority != 0) {
        EXPECT_TRUE(log.Has(c.priority, c.message)) << c.message;
    }
}

// The OTA half of the mandatory positions, for cases that write their own MSG_INFO section. The
// OTA positions have to be present there, because a missing one is reported first and would hide
// the message about the MSG position under test.
const std::string kOta = "#OTA_INFO\nOTA_TRACE_ID_OFFSET,4,4\nOTA_SIM_IDX_OFFSET,2,1\n";

// A carriage return is not trimmed, so "4\r" fails to convert and "#MSG_INFO\r" is an unknown
// section. Numbers must convert to their last character, and 18446744073709551615 is refused
// because strtoull returns that same value on overflow; 18446744073709551614 is accepted. A wrong
// token count has two outcomes: position, message field, trace field and mapping lines stop the
// load, while peer offset and EM filter lines are skipped. An unknown key in the EM filter,
// version or time section is skipped as well. The last argument names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutGrammar,
    ::testing::Values(
        GrammarCase{"CrLfLineStopsTheLoad", kOta + "#MSG_INFO\r\nMSG_ID_OFFSET,4,4\r\nSIM_IDX_OFFSET,2,1\r\n", false,
                    ANDROID_LOG_DEBUG, "Will not parse section [#MSG_INFO\r]"},
        GrammarCase{"CrAtTheLastTokenFailsToConvert", kOta + "#MSG_INFO\nMSG_ID_OFFSET,0,4\r\nSIM_IDX_OFFSET,2,1\n",
                    false, ANDROID_LOG_ERROR, "Failed to convert [4\r] to uint64_t."},
        GrammarCase{"CollectorFailureNamesTheLine", kOta + "#MSG_INFO\nMSG_ID_OFFSET,0,4\r\n", false, ANDROID_LOG_ERROR,
                    "Failed to collect information [MSG_ID_OFFSET,0,4\r]"},
        GrammarCase{"SectionNameWithSpaceIsUnknown", kOta + "# MSG_INFO\nMSG_ID_OFFSET,4,4\nSIM_IDX_OFFSET,2,1\n", false,
                    ANDROID_LOG_DEBUG, "Will not parse section [# MSG_INFO]"},
        GrammarCase{"SectionNamesAreCaseSensitive", kOta + "#msg_info\nMSG_ID_OFFSET,4,4\nSIM_IDX_OFFSET,2,1\n", false,
                    ANDROID_LOG_ERROR, "m_msgID wasn't loaded!"},
        GrammarCase{"CommentSuspendsTheSection", kOta + "#MSG_INFO\nMSG_ID_OFFSET,4,4\n#notes\nSIM_IDX_OFFSET,2,1\n",
                    false, ANDROID_LOG_ERROR, "m_msgSIMIdx wasn't loaded!"},
        GrammarCase{"LinesBeforeAnySectionAreIgnored", "garbage,1,2\n" + kMandatory, true, 0, ""},
        GrammarCase{"EmptyAndBlankLinesAreIgnored", "\n  \t \n" + kOta + "\n#MSG_INFO\n\n MSG_ID_OFFSET,4,4 \n\tSIM_IDX_OFFSET,2,1\n",
                    true, 0, ""},
        GrammarCase{"EmptyTokensAreDropped", kOta + "#MSG_INFO\n,,MSG_ID_OFFSET,, 4 ,4,\nSIM_IDX_OFFSET,2,1\n", true,
                    ANDROID_LOG_DEBUG, "MSG_ID_OFFSET offset: [4], size: [4]"},
        GrammarCase{"LineOfCommasIsIgnored", kMandatory + "#MSG_INFO\n , ,,\n", true, 0, ""},
        GrammarCase{"ZeroIsAcceptedWithANotice", kOta + "#MSG_INFO\nMSG_ID_OFFSET,0,4\nSIM_IDX_OFFSET,2,1\n", true,
                    ANDROID_LOG_ERROR, "strtoull return 0 [0] to uint64_t."},
        GrammarCase{"LargestNumberIsAnOverflow", kOta + "#MSG_INFO\nMSG_ID_OFFSET,18446744073709551615,4\n", false,
                    ANDROID_LOG_ERROR, "Failed to convert [18446744073709551615] to uint64_t."},
        GrammarCase{"BeyondTheLargestNumberIsAnOverflow", kOta + "#MSG_INFO\nMSG_ID_OFFSET,99999999999999999999,4\n",
                    false, ANDROID_LOG_ERROR, "Failed to convert [99999999999999999999] to uint64_t."},
        GrammarCase{"OneBelowTheLargestNumberIsAccepted",
                    kMandatory + "#MSG_EM_ID_MAPPING\n18446744073709551614,1\n", true, 0, ""},
        GrammarCase{"TrailingCharactersFailToConvert", kOta + "#MSG_INFO\nMSG_ID_OFFSET,4x,4\n", false, ANDROID_LOG_ERROR,
                    "Failed to convert [4x] to uint64_t."},
        GrammarCase{"MissingMsgSimPosition", kOta + "#MSG_INFO\nMSG_ID_OFFSET,4,4\n", false, ANDROID_LOG_ERROR,
                    "m_msgSIMIdx wasn't loaded!"},
        GrammarCase{"MissingOtaTracePositionIsReportedFirst", "#MSG_INFO\nMSG_ID_OFFSET,4,4\n", false,
                    ANDROID_LOG_ERROR, "m_otaTraceID wasn't loaded!"},
        GrammarCase{"MissingOtaSimPosition", "#OTA_INFO\nOTA_TRACE_ID_OFFSET,4,4\n", false, ANDROID_LOG_ERROR,
                    "m_otaSIMIdx wasn't loaded!"},
        GrammarCase{"MoreThanTenTokensKeepTheFirstTen",
                    kMandatory + "#SIM2_INFO\n9,1,2,3,4,5,6,7,8,9,10,11,12\n", true, ANDROID_LOG_WARN,
                    "ExtractTokens keeps the first 10 tokens of a longer line."},
        GrammarCase{"PositionNeedsThreeTokens", kOta + "#MSG_INFO\nMSG_ID_OFFSET,4\n", false, ANDROID_LOG_ERROR,
                    "Failed to collect information [MSG_ID_OFFSET,4]"},
        GrammarCase{"MessageFieldNeedsFourTokens", kMandatory + "#MSG_INFO\nMSG_A(7),field,16\n", false,
                    ANDROID_LOG_ERROR, "Failed to collect information [MSG_A(7),field,16]"},
        GrammarCase{"NameWithoutParenthesisFails", kMandatory + "#MSG_INFO\nMSG_A,field,16,4\n", false,
                    ANDROID_LOG_ERROR, "Failed to collect information [MSG_A,field,16,4]"},
        GrammarCase{"NameWithoutClosingParenthesisFails", kMandatory + "#GLOBAL_ID\nLTE_RRC(77\n", false,
                    ANDROID_LOG_ERROR, "Failed to collect information [LTE_RRC(77]"},
        GrammarCase{"TextAfterTheClosingParenthesisIsIgnored", kMandatory + "#GLOBAL_ID\nLTE_RRC(77)tail\n", true, 0,
                    ""},
        GrammarCase{"GlobalIdNeedsOneToken", kMandatory + "#GLOBAL_ID\nLTE_RRC(77),x\n", false, ANDROID_LOG_ERROR,
                    "Failed to collect information [LTE_RRC(77),x]"},
        GrammarCase{"IpTraceNeedsOneToken", kMandatory + "#IP_PACKET_INFO_TRACE_ID\nIP_UL(5),x\n", false,
                    ANDROID_LOG_ERROR, "Failed to collect information [IP_UL(5),x]"},
        GrammarCase{"TraceMsgOffsetIgnoresAFourthToken", kMandatory + "#OTA_INFO\nT(9),OTA_MSG_OFFSET,16,99\n", true,
                    0, ""},
        GrammarCase{"TraceLineOfFiveTokensFails", kMandatory + "#OTA_INFO\nT(9),f,1,2,3\n", false, ANDROID_LOG_ERROR,
                    "Failed to collect information [T(9),f,1,2,3]"},
        GrammarCase{"TraceFieldNeedsFourTokens", kMandatory + "#OTA_INFO\nT(9),f,1\n", false, ANDROID_LOG_ERROR,
                    "Failed to collect information [T(9),f,1]"},
        GrammarCase{"PeerLineOfOtherCountIsSkipped", kMandatory + "#PEER_INFO\nMSG_A(7),PEER_OFFSET\n", true,
                    ANDROID_LOG_WARN, "PeerInfoCollector skip the line with token count = 2."},
        GrammarCase{"PeerWithoutHeaderLineOfOtherCountIsSkipped",
                    kMandatory + "#PEER_INFO_WITHOUT_HEADER\nMSG_A(7),PEER_OFFSET,1,2\n", true, ANDROID_LOG_WARN,
                    "PeerInfoWithoutHeaderCollector skip the line with token count = 4."},
        GrammarCase{"PeerHeaderSizeNeedsTwoTokens", kMandatory + "#PEER_INFO\nMSG_PEER_HEADER_SIZE,8,1\n", false,
                    ANDROID_LOG_ERROR, "Failed to collect information [MSG_PEER_HEADER_SIZE,8,1]"},
        GrammarCase{"PeerHeaderSize", kMandatory + "#PEER_INFO\nMSG_PEER_HEADER_SIZE,8\n", true, ANDROID_LOG_DEBUG,
                    "MSG_PEER_HEADER_SIZE offset: size: [8]"},
        GrammarCase{"PeerSizePosition", kMandatory + "#PEER_INFO_WITHOUT_HEADER\nMSG_PEERSIZE_OFFSET,12,2\n", true,
                    ANDROID_LOG_DEBUG, "MSG_PEERSIZE_OFFSET offset: [12], size: [2]"},
        GrammarCase{"EmIdMappingNeedsTwoTokens", kMandatory + "#MSG_EM_ID_MAPPING\n1,2,3\n", false, ANDROID_LOG_ERROR,
                    "MsgEMIDMappingCollector failed. Field count [3] != 2"},
        GrammarCase{"EmFilterLineOfOtherCountIsSkipped", kMandatory + "#EM_FILTER_INFO\nEM_UPDATE_INFO_STATUS_SIZE\n",
                    true, 0, ""},
        GrammarCase{"EmFilterUnknownKeyIsSkipped", kMandatory + "#EM_FILTER_INFO\nEM_UPDATE_INFO_OTHER,3\n", true,
                    ANDROID_LOG_WARN, "EMFilterInfoCollector skip the unkonown token string [EM_UPDATE_INFO_OTHER]"},
        GrammarCase{"EmFilterBadNumberFails", kMandatory + "#EM_FILTER_INFO\nEM_UPDATE_INFO_STATUS_SIZE,one\n", false,
                    ANDROID_LOG_ERROR, "Failed to convert [one] to uint64_t."},
        GrammarCase{"VersionNeedsParentheses", kMandatory + "#3GPP_VERSION_INFO\nRRC_MAJOR_VERSION\n", false,
                    ANDROID_LOG_ERROR, "Failed to collect information [RRC_MAJOR_VERSION]"},
        GrammarCase{"VersionUnknownKeyIsSkippedSilently", kMandatory + "#3GPP_VERSION_INFO\nPHY_MAJOR_VERSION(3)\n",
                    true, 0, ""},
        GrammarCase{"VersionNeedsOneToken", kMandatory + "#3GPP_VERSION_INFO\nRRC_MAJOR_VERSION(3),x\n", false,
                    ANDROID_LOG_ERROR, "Failed to collect information [RRC_MAJOR_VERSION(3),x]"},
        GrammarCase{"EmFilterFieldLengthIsLogged", kMandatory + "#EM_FILTER_INFO\nEM_UPDATE_INFO_STATUS_SIZE,2\n",
                    true, ANDROID_LOG_WARN, "m_modemEMFilterInfo.emFilterFieldLength = [2]"},
        GrammarCase{"EmFilterTotalNumberIsLogged", kMandatory + "#EM_FILTER_INFO\nEM_UPDATE_INFO_REQ_ARRAY_NUM,300\n",
                    true, ANDROID_LOG_WARN, "m_modemEMFilterInfo.emFilterTotalEMNumber = [300]"},
        GrammarCase{"EmFilterOffsetOfSim1IsLogged", kMandatory + "#EM_FILTER_INFO\nEM_UPDATE_INFO_REQ_OFFSET_1,64\n",
                    true, ANDROID_LOG_WARN, "m_modemEMFilterInfo.emFilterOffsetSim1 = [64]"},
        GrammarCase{"EmFilterOffsetOfSim2IsLogged", kMandatory + "#EM_FILTER_INFO\nEM_UPDATE_INFO_REQ_OFFSET_2,664\n",
                    true, ANDROID_LOG_WARN, "m_modemEMFilterInfo.emFilterOffset[1] = [664]"},
        GrammarCase{"EmFilterOffsetOfSim3IsLogged", kMandatory + "#EM_FILTER_INFO\nEM_UPDATE_INFO_REQ_OFFSET_3,1264\n",
                    true, ANDROID_LOG_WARN, "m_modemEMFilterInfo.emFilterOffset[2] = [1264]"},
        GrammarCase{"EmFilterOffsetOfSim4IsLogged", kMandatory + "#EM_FILTER_INFO\nEM_UPDATE_INFO_REQ_OFFSET_4,1864\n",
                    true, ANDROID_LOG_WARN, "m_modemEMFilterInfo.emFilterOffset[3] = [1864]"},
        GrammarCase{"RrcMajorVersionIsLogged", kMandatory + "#3GPP_VERSION_INFO\nRRC_MAJOR_VERSION(10)\n", true,
                    ANDROID_LOG_DEBUG, "RRC major version [10]"},
        GrammarCase{"RrcMinorVersionIsLogged", kMandatory + "#3GPP_VERSION_INFO\nRRC_MINOR_VERSION(11)\n", true,
                    ANDROID_LOG_DEBUG, "RRC minor version [11]"},
        GrammarCase{"RrcReleaseVersionIsLogged", kMandatory + "#3GPP_VERSION_INFO\nRRC_RELEASE_VERSION(12)\n", true,
                    ANDROID_LOG_DEBUG, "RRC release version [12]"},
        GrammarCase{"NasMajorVersionIsLogged", kMandatory + "#3GPP_VERSION_INFO\nNAS_MAJOR_VERSION(13)\n", true,
                    ANDROID_LOG_DEBUG, "NAS major version [13]"},
        GrammarCase{"NasMinorVersionIsLogged", kMandatory + "#3GPP_VERSION_INFO\nNAS_MINOR_VERSION(14)\n", true,
                    ANDROID_LOG_DEBUG, "NAS minor version [14]"},
        GrammarCase{"NasReleaseVersionIsLogged", kMandatory + "#3GPP_VERSION_INFO\nNAS_RELEASE_VERSION(15)\n", true,
                    ANDROID_LOG_DEBUG, "NAS release version [15]"},
        GrammarCase{"EmacMajorVersionIsLogged", kMandatory + "#3GPP_VERSION_INFO\nEMAC_MAJOR_VERSION(16)\n", true,
                    ANDROID_LOG_DEBUG, "MAC major version [16]"},
        GrammarCase{"EmacMinorVersionIsLogged", kMandatory + "#3GPP_VERSION_INFO\nEMAC_MINOR_VERSION(17)\n", true,
                    ANDROID_LOG_DEBUG, "MAC minor version [17]"},
        GrammarCase{"EmacReleaseVersionIsLogged", kMandatory + "#3GPP_VERSION_INFO\nEMAC_RELEASE_VERSION(18)\n", true,
                    ANDROID_LOG_DEBUG, "MAC release version [18]"},
        GrammarCase{"ErlcMajorVersionIsLogged", kMandatory + "#3GPP_VERSION_INFO\nERLC_MAJOR_VERSION(19)\n", true,
                    ANDROID_LOG_DEBUG, "RLC major version [19]"},
        GrammarCase{"ErlcMinorVersionIsLogged", kMandatory + "#3GPP_VERSION_INFO\nERLC_MINOR_VERSION(20)\n", true,
                    ANDROID_LOG_DEBUG, "RLC minor version [20]"},
        GrammarCase{"ErlcReleaseVersionIsLogged", kMandatory + "#3GPP_VERSION_INFO\nERLC_RELEASE_VERSION(21)\n", true,
                    ANDROID_LOG_DEBUG, "RLC release version [21]"},
        GrammarCase{"EpdcpMajorVersionIsLogged", kMandatory + "#3GPP_VERSION_INFO\nEPDCP_MAJOR_VERSION(22)\n", true,
                    ANDROID_LOG_DEBUG, "PDCP major version [22]"},
        GrammarCase{"EpdcpMinorVersionIsLogged", kMandatory + "#3GPP_VERSION_INFO\nEPDCP_MINOR_VERSION(23)\n", true,
                    ANDROID_LOG_DEBUG, "PDCP minor version [23]"},
        GrammarCase{"TimePrecisionKeyIsMatchedOnItsFirst19Characters",
                    kMandatory + "#TIME_INFO\nTIMESTAMP_PRECISION_NS(10)\n", true, ANDROID_LOG_WARN,
                    "TimeInfoCollector, m_modemTimeInfo.timeStampPrecision = [10]"},
        GrammarCase{"TimePrecisionKeyCutShortIsUnknown", kMandatory + "#TIME_INFO\nTIMESTAMP_PRECISIO(10)\n", true,
                    ANDROID_LOG_WARN, "TimeInfoCollector skip the unkonown token string [TIMESTAMP_PRECISIO(10)]"},
        GrammarCase{"EpdcpReleaseVersionIsLogged", kMandatory + "#3GPP_VERSION_INFO\nEPDCP_RELEASE_VERSION(2)\n", true,
                    ANDROID_LOG_DEBUG, "PDCP release version [2]"},
        GrammarCase{"TimePrecisionIsLogged", kMandatory + "#TIME_INFO\nTIMESTAMP_PRECISION(64)\n", true,
                    ANDROID_LOG_WARN, "TimeInfoCollector, m_modemTimeInfo.timeStampPrecision = [64]"},
        GrammarCase{"TimePrecisionWithSecondTokenIsSkipped", kMandatory + "#TIME_INFO\nTIMESTAMP_PRECISION(64),us\n",
                    true, ANDROID_LOG_WARN, "TimeInfoCollector skip the unkonown precision token[1] [us]"},
        GrammarCase{"TimeUnknownKeyIsSkipped", kMandatory + "#TIME_INFO\nTIMEZONE(8)\n", true, ANDROID_LOG_WARN,
                    "TimeInfoCollector skip the unkonown token string [TIMEZONE(8)]"},
        GrammarCase{"SimValueMustBeANumber", kMandatory + "#SIM2_INFO\nsim2\n", false, ANDROID_LOG_ERROR,
                    "Failed to convert [sim2] to uint64_t."}),
    [](const ::testing::TestParamInfo<GrammarCase>& info) { return std::string(info.param.name); });

// Loading stops at the line whose last token is "4\r", but nothing is rolled back. The global ID
// read before it can still be looked up although Load returned false, so a false result does not
// mean an empty decoder.
TEST_F(LayoutFile, CrLfFileKeepsWhatWasReadBeforeTheStop) {
    EXPECT_FALSE(Load(kOta + "#GLOBAL_ID\nLTE_RRC_DL_DCCH(4100)\n#MSG_INFO\nMSG_ID_OFFSET,0,4\r\nSIM_IDX_OFFSET,2,1\n"));
    EXPECT_STREQ(decoder->GetMsgString(TRAP_TYPE_OTA, 4100), "LTE_RRC_DL_DCCH");
    // The line after the failing one is well formed. The absence of its message shows that reading
    // ended at the failure instead of skipping just the bad line.
    EXPECT_FALSE(log.Has(ANDROID_LOG_DEBUG, "SIM_IDX_OFFSET offset: [2], size: [1]"));
}

// Every line parses here and the failure comes from the check for mandatory positions after
// reading. Sections that follow the incomplete MSG_INFO are therefore still collected: message 77
// has its name and maps to EM ID 3.
TEST_F(LayoutFile, MissingMandatoryPositionKeepsTheOtherTables) {
    EXPECT_FALSE(Load(kOta + "#MSG_INFO\nMSG_ID_OFFSET,4,4\nMSG_A(77),rat,16,4\n#MSG_EM_ID_MAPPING\n77,3\n"));
    EXPECT_TRUE(log.Has(ANDROID_LOG_ERROR, "m_msgSIMIdx wasn't loaded!"));
    EXPECT_STREQ(decoder->GetMsgString(TRAP_TYPE_EM, 77), "MSG_A");
    uint64_t em = 0;
    EXPECT_TRUE(decoder->GetEMIDByMsgID(77, em));
    EXPECT_EQ(em, 3u);
}

// Checks the stored position through a real read, not just the logged one. Dropping the empty
// tokens turns the line into MSG_ID_OFFSET, 4, 4.
TEST_F(LayoutFile, EmptyTokensLeaveTheRightPosition) {
    ASSERT_TRUE(Load(kOta + "#MSG_INFO\n,,MSG_ID_OFFSET,, 4 ,4,\nSIM_IDX_OFFSET,2,1\n"));
    Frame frame(16);
    // Fills bytes 4 to 7, the range the layout describes. Four different byte values make a
    // shifted, shortened or swapped read give another ID.
    frame.Put(4, 4, 0x01020304);
    EXPECT_EQ(MsgIdOf(frame), 0x01020304u);
}

TEST_F(LayoutFile, LongLineIsCutToTheWorkingBuffer) {
    // A field name longer than the working buffer is cut, so the line loses its last tokens and fails.
    const std::string longName(40000, 'f');
    // The line has 9 characters before the name and 5 after it, 40014 in all. Once cut, it keeps
    // the message name and part of the field name, which is two tokens where a message field needs
    // four.
    EXPECT_FALSE(Load(kMandatory + "#MSG_INFO\nMSG_A(7)," + longName + ",16,4\n"));
    // The cut line is still a name line of MSG_INFO, so a line just under the limit loads.
    const std::string fitting(32000, 'g');
    // This line is 32014 characters long. Together the two loads place the limit between the two
    // lengths, so a change to the buffer size has to keep it there or adjust both names.
    EXPECT_TRUE(Load(kMandatory + "#MSG_INFO\nMSG_A(7)," + fitting + ",16,4\n"));
    uint64_t offset = 0, size = 0;
    // Looking the field up by all of its 32000 characters shows that the name was stored uncut. A
    // load that merely succeeded would not prove this.
    EXPECT_TRUE(decoder->GetEMFieldInfoByID(7, fitting.c_str(), offset, size));
}

// SIM slots are created up to the highest SIM that has a section. SIM3_INFO alone also creates an
// empty slot for SIM 2, which is logged with 0, and none for SIM 4.
TEST_F(LayoutFile, SimSetsGrowTheSlotsOnFirstUse) {
    ASSERT_TRUE(Load(kMandatory + "#SIM3_INFO\n1\n"));
    // back() requires the SIM 3 line to be the last debug message of the load, so the summary of
    // the slots comes after the other debug output and ends at the highest slot.
    EXPECT_EQ(log.Texts(ANDROID_LOG_DEBUG).back(), "SIM3 => 1\n");
    EXPECT_TRUE(log.Has(ANDROID_LOG_DEBUG, "SIM2 => 0\n"));
    EXPECT_FALSE(log.Has(ANDROID_LOG_DEBUG, "SIM4 => 0\n"));
    Frame frame(8);
    // Byte 2 is the SIM position from the mandatory lines. Its value 1 is not itself a SIM number:
    // it is looked up in the SIM sets, and since SIM3_INFO lists 1, the answer is 3.
    frame.Put(2, 1, 1);
    uint32_t sim = 0;
    ASSERT_TRUE(decoder->GetMsgSIMIdx(frame.data(), frame.size(), sim));
    EXPECT_EQ(sim, 3u);
}

// Shows what a repeated key does in each table. Entries are keyed by the number in parentheses, so
// MSG_RENAMED(7) changes the fields of message 7 but not its name. Names, peer offsets, global IDs
// and EM mappings follow different rules on a repeat, which matters when several tables are moved
// to a common insert.
TEST_F(LayoutFile, EntriesKeepTheirFirstNameAndFieldsAreOverwritten) {
    // Sections are reopened and mixed on purpose: message 7 first appears in MSG_INFO and gets its
    // peer offset later from PEER_INFO, which finds the existing entry by its number.
    ASSERT_TRUE(Load(kMandatory +
                     "#MSG_INFO\nMSG_A(7),rat,16,4\nMSG_RENAMED(7),rat,20,2\n"
                     "#PEER_INFO_WITHOUT_HEADER\nMSG_B(8),PEER_OFFSET,-4\nMSG_C(9),OTHER,3\n"
                     "#PEER_INFO\nMSG_A(7),PEER_OFFSET,12abc\n"
                     "#OTA_INFO\nT(9),OTA_MSG_OFFSET,16\nT2(9),dir,12,1\n"
                     "#GLOBAL_ID\nG(5)\nG2(5)\n"
                     "#MSG_EM_ID_MAPPING\n7,1\n7,2\n"));
    EXPECT_STREQ(decoder->GetMsgString(TRAP_TYPE_EM, 7), "MSG_A");
    uint64_t offset = 0, size = 0;
    ASSERT_TRUE(decoder->GetEMFieldInfoByID(7, "rat", offset, size));
    // The field was first given as 16,4 and then as 20,2 under the second name. The later line
    // replaces offset and size together.
    EXPECT_EQ(offset, 20u);
    EXPECT_EQ(size, 2u);
    TRAP_TYPE type = TRAP_TYPE_NONE;
    uint64_t id = 0;
    // A later name of an existing message is not registered.
    EXPECT_FALSE(decoder->GetMsgByString("MSG_RENAMED", type, id));
    // Peer offsets are read as a C int: a negative one wraps to a huge offset, trailing text is dropped.
    uint64_t peer = 0;
    EXPECT_TRUE(decoder->GetMsgPeerBufferOffset(8, peer));
    // Converting -4 to 64 bits without a sign gives 18446744073709551612. The load accepts it, so
    // code that uses a peer offset has to compare it with the frame size without adding to it
    // first, since the sum can wrap.
    EXPECT_EQ(peer, static_cast<uint64_t>(-4));
    EXPECT_TRUE(decoder->GetMsgPeerBufferOffset(7, peer));
    // "12abc" gives 12 here, whereas the same kind of trailing text in a position or field line,
    // such as "4x", stops the load.
    EXPECT_EQ(peer, 12u);
    // A peer line without PEER_OFFSET only creates the entry.
    EXPECT_STREQ(decoder->GetMsgString(TRAP_TYPE_EM, 9), "MSG_C");
    EXPECT_FALSE(decoder->GetMsgPeerBufferOffset(9, peer));
    // Every trace name line registers its name; the entry keeps the first.
    EXPECT_TRUE(decoder->GetTraceIDByString("T", id));
    EXPECT_TRUE(decoder->GetTraceIDByString("T2", id));
    EXPECT_EQ(id, 9u);
    EXPECT_STREQ(decoder->GetMsgString(TRAP_TYPE_OTA, 5), "G");
    // Global ID and name are each inserted when absent: a second name maps to the same ID.
    ASSERT_TRUE(decoder->GetMsgByString("G2", type, id));
    EXPECT_EQ(type, TRAP_TYPE_OTA);
    EXPECT_EQ(id, 5u);
    uint64_t em = 0;
    EXPECT_TRUE(decoder->GetEMIDByMsgID(7, em));
    // The mapping lines are 7,1 and 7,2. The first one stays, in contrast to the field offsets
    // above, where the last one wins.
    EXPECT_EQ(em, 1u);
}

TEST_F(LayoutFile, LoadFromDescReportsOpenFailures) {
    decoder = std::make_unique<FrameDecoder>("/dev/null");
    // Removes the constructor's messages so that both errors below come from the direct calls.
    log.Take();
    EXPECT_FALSE(decoder->LoadFromDESC(nullptr));
    EXPECT_TRUE(log.Has(ANDROID_LOG_ERROR, "Bad parameter for LoadFromDESC. szPath is NULL."));
    const std::string missing = dir.path() + "/none.dat";
    EXPECT_FALSE(decoder->LoadFromDESC(missing.c_str()));
    // Error 2 is ENOENT. The message is built from errno, which later library calls may overwrite,
    // so it has to be captured right after the failed open.
    EXPECT_TRUE(log.Has(ANDROID_LOG_ERROR, "Failed to open [" + missing + "]. errno = [2] (No such file or directory)"));
}

// The split works inside the caller's buffer: the tokens are pointers into the line, cut apart by
// terminators. The line must therefore be writable and must outlive the tokens. A line with no
// tokens is a success with count 0, and so is one with too many, which yields its first ten.
TEST(LayoutTokens, ExtractTokens) {
    const struct {
        const char* line;
        std::vector<std::string> tokens;
    } cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"a,,b", {"a", "b"}},
        {",,MSG_ID_OFFSET,, 4 ,4,", {"MSG_ID_OFFSET", "4", "4"}},
        {" \t ", {}},
        {"", {}},
        {"x\r, y", {"x\r", "y"}},
        {"NAME(1) , FIELD.sub[0] ,\t16\t, 4", {"NAME(1)", "FIELD.sub[0]", "16", "4"}},
        {"1,2,3,4,5,6,7,8,9,10,11", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
    };
    for (const auto& c : cases) {
        // Copies the literal, because the split writes into the text. For the empty line,
        // &buffer[0] is still valid and points at the string's terminator.
        std::string buffer = c.line;
        // The function receives no array length, so the caller must provide room for kMaxTokens
        // pointers even for a short line.
        char* tokens[FrameDecoder::kMaxTokens] = {};
        // Starts from a value that no case expects, so that an empty line passes only if the
        // function really sets the count to 0.
        size_t count = 99;
        ASSERT_TRUE(FrameDecoder::ExtractTokens(&buffer[0], tokens, count)) << c.line;
        // Turns the pointers into strings while the buffer is alive. Only the first count entries
        // are read.
        std::vector<std::string> got(tokens, tokens + count);
        EXPECT_EQ(got, c.tokens) << c.line;
    }
    size_t count = 0;
    char* tokens[FrameDecoder::kMaxTokens];
    char line[] = "a";
    EXPECT_FALSE(FrameDecoder::ExtractTokens(nullptr, tokens, count));
    // The line is valid here, so the failure can come only from the missing token array.
    EXPECT_FALSE(FrameDecoder::ExtractTokens(line, nullptr, count));
}

// Trimming happens in place and the text has to start at the original address afterwards, since
// callers keep using their own pointer. "  ab c \t\n" becomes "ab c": the space in the middle
// stays.
TEST(LayoutTokens, TrimSpaceAndIsSpace) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"  ab c \t\n", "ab c"}, {"\t\t", ""}, {"x", "x"}, {"", ""}, {"\rx\r", "\rx\r"}, {"\n x", "x"}};
    for (const auto& c : cases) {
        std::string buffer = c.in;
        TrimSpace(&buffer[0]);
        // The std::string keeps its old size after trimming, so the comparison goes through
        // c_str() and ends at the terminator that TrimSpace wrote.
        EXPECT_STREQ(buffer.c_str(), c.out) << '[' << c.in << ']';
    }
    // Null has to be accepted without being read. There is no result to compare, so the check is
    // that the call returns.
    TrimSpace(nullptr);
    // Runs through all byte values, including those above 127, which are negative where char is
    // signed. Only tab, newline and space count, unlike C isspace, which also takes carriage
    // return, vertical tab and form feed. The carriage return cases of the grammar rest on this.
    for (int ch = 0; ch < 256; ++ch)
        EXPECT_EQ(IsSpace(static_cast<char>(ch)), ch == '\t' || ch == '\n' || ch == ' ') << ch;
}

// Section names are looked up without the leading '#' and must match exactly, including case and
// spaces. The table rows tie a name to its collector and to the value handed to it as user data.
TEST(LayoutSections, TableLookup) {
    const struct {
        const char* name;
        InfoCollector collector;
        // Tells the three SIM sections apart, as they share one collector. The other collectors
        // get 0.
        uintptr_t userData;
    } rows[] = {
        {"OTA_INFO", FrameDecoder::OTAInfoCollector, 0},
        {"GLOBAL_ID", FrameDecoder::GlobalIDCollector, 0},
        {"MSG_INFO", FrameDecoder::MsgInfoCollector, 0},
        {"SIM2_INFO", FrameDecoder::SIMInfoCollector, 2},
        {"SIM3_INFO", FrameDecoder::SIMInfoCollector, 3},
        {"SIM4_INFO", FrameDecoder::SIMInfoCollector, 4},
        {"IP_PACKET_INFO_TRACE_ID", FrameDecoder::IPInfoTraceIDCollector, 0},
        {"PEER_INFO", FrameDecoder::PeerInfoCollector, 0},
        {"PEER_INFO_WITHOUT_HEADER", FrameDecoder::PeerInfoWithoutHeaderCollector, 0},
        {"MSG_EM_ID_MAPPING", FrameDecoder::MsgEMIDMappingCollector, 0},
        {"EM_FILTER_INFO", FrameDecoder::EMFilterInfoCollector, 0},
        {"3GPP_VERSION_INFO", FrameDecoder::ProtocolVersionInfoCollector, 0},
        {"TIME_INFO", FrameDecoder::TimeInfoCollector, 0},
    };
    for (const auto& r : rows) {
        const SECTION_PARSING_INFO* info = FrameDecoder::GetSectionParsingInfo(r.name);
        // Fatal, because the checks after it dereference the row.
        ASSERT_NE(info, nullptr) << r.name;
        EXPECT_STREQ(info->sectionName, r.name);
        EXPECT_EQ(info->collector, r.collector) << r.name;
        EXPECT_EQ(info->userData, r.userData) << r.name;
    }
    // SIM 1 has no section: it is the answer for a SIM value that is in none of the sets. The
    // other names differ from a real one by case, by one space or by being empty.
    for (const char* unknown : {"ota_info", "SIM1_INFO", " OTA_INFO", "OTA_INFO ", ""})
        EXPECT_EQ(FrameDecoder::GetSectionParsingInfo(unknown), nullptr) << unknown;
    EXPECT_EQ(FrameDecoder::GetSectionParsingInfo(nullptr), nullptr);
}

// Calls each collector directly with one input missing at a time: no tokens by count, no token
// array, no decoder. All of them must fail, but only four report it. The others leave the message
// to the code that read the line, so a new message here would show up as a second error in the
// log.
TEST(LayoutCollectors, MissingInputFails) {
    VerboseMonitorLog log;
    FrameDecoder decoder("/dev/null");
    char token[] = "1";
    char* tokens[] = {token};
    const struct {
        InfoCollector collector;
        const char* message;  // for count 0; null: fails without a message
    } rows[] = {
        {FrameDecoder::OTAInfoCollector, nullptr},
        {FrameDecoder::GlobalIDCollector, nullptr},
        {FrameDecoder::MsgInfoCollector, nullptr},
        {FrameDecoder::SIMInfoCollector, nullptr},
        {FrameDecoder::IPInfoTraceIDCollector, nullptr},
        {FrameDecoder::PeerInfoCollector, "PeerInfoCollector failed. Field count [0] == 0"},
        {FrameDecoder::PeerInfoWithoutHeaderCollector, "PeerInfoWithoutHeaderCollector failed. Field count [0] == 0"},
        {FrameDecoder::MsgEMIDMappingCollector, nullptr},
        {FrameDecoder::EMFilterInfoCollector, "EMFilterInfoCollector failed. Field count [0] == 0"},
        {FrameDecoder::ProtocolVersionInfoCollector, nullptr},
        {FrameDecoder::TimeInfoCollector, "TimeInfoCollector failed. Field count [0] == 0"},
    };
    // A valid SIM number, so that SIMInfoCollector fails because of the missing input and not
    // because of its user data.
    void* sim2 = reinterpret_cast<void*>(uintptr_t{2});
    for (const auto& r : rows) {
        // Empties the log for each row, as the number of errors is counted below.
        log.Take();
        EXPECT_FALSE(r.collector(tokens, 0, &decoder, sim2));
        EXPECT_FALSE(r.collector(nullptr, 1, &decoder, sim2));
        EXPECT_FALSE(r.collector(tokens, 1, nullptr, sim2));
        auto errors = log.Texts(ANDROID_LOG_ERROR);
        if (r.message != nullptr) {
            // One error for each of the three calls, in call order, so the first belongs to the
            // call with count 0. Fatal, since an empty list must not be indexed.
            ASSERT_EQ(errors.size(), 3u);
            EXPECT_EQ(errors[0], r.message);
        } else {
            // The streamed errors[0] is evaluated only when the expectation fails, and then the
            // list has at least one element.
            EXPECT_TRUE(errors.empty()) << errors[0];
        }
    }
    // The tokens and the decoder are valid in both calls. Null user data stands for SIM 0 and
    // fails; the same call with 2 succeeds, which shows that the failures above were not caused by
    // the token itself.
    EXPECT_FALSE(FrameDecoder::SIMInfoCollector(tokens, 1, &decoder, nullptr));
    EXPECT_TRUE(FrameDecoder::SIMInfoCollector(tokens, 1, &decoder, sim2));
}

// The section rows pass SIM 2, 3 or 4; any other user data names no SIM set and must not reach the slots.
TEST(LayoutCollectors, SimCollectorTakesOnlySimsTwoToFour) {
    VerboseMonitorLog log;
    const struct {
        uintptr_t userData;
        // Also decides the SIM expected from the frame: the user data itself when collected,
        // otherwise the default SIM 1.
        bool collects;
    } cases[] = {
        {0, false}, {1, false}, {2, true}, {3, true}, {4, true}, {5, false}, {uintptr_t{1} << 40, false},
        {UINTPTR_MAX, false},  // one past it wraps to 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.userData);
        // A new decoder for each case, so that a value collected for one SIM cannot answer the
        // lookup of the next.
        FrameDecoder decoder("/dev/null");
        char position[] = "SIM_IDX_OFFSET", offset[] = "0", size[] = "1";
        char* positionLine[] = {position, offset, size};
        // Sets the SIM position to the single byte at offset 0 without a layout file. GetMsgSIMIdx
        // needs a position before it can read a frame, so this must come before the lookup.
        ASSERT_TRUE(FrameDecoder::MsgInfoCollector(positionLine, 3, &decoder, nullptr));
        char value[] = "9";
        char* tokens[] = {value};
        EXPECT_EQ(FrameDecoder::SIMInfoCollector(tokens, 1, &decoder, reinterpret_cast<void*>(c.userData)),
                  c.collects);
        const uint8_t frame[] = {9};
        uint32_t sim = 0;
        ASSERT_TRUE(decoder.GetMsgSIMIdx(frame, sizeof frame, sim));
        // With user data 3, the value 9 is stored in the set of SIM 3 and the frame byte 9 gives
        // 3. With user data 5 nothing is stored, so 9 is in no set and the result is 1. This also
        // catches a collector that returns false but has already stored the value.
        EXPECT_EQ(sim, c.collects ? c.userData : 1u);
    }
}

TEST(LayoutSearch, FirstMatchingEntryWins) {
    VerboseMonitorLog log;
    TempDir dir;
    // Four of the names miss the pattern by one detail: extra text after ".dat", an upper-case
    // extension, a letter before the prefix and a prefix cut short. Just one file matches, because
    // the order in which a directory is read is not defined and two matches would make the result
    // depend on it.
    for (const char* name : {"mdm_layout_desc_a.dat.bak", "mdm_layout_desc.DAT", "xmdm_layout_desc.dat",
                             "mdm_layout_des.dat", "mdm_layout_desc_b.dat"})
        dir.Write(name, kMandatory);
    char buffer[FrameDecoder::kPathBufferSize] = {};
    ASSERT_TRUE(FrameDecoder::SearchLayoutFile(dir.path().c_str(), buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), dir.path() + "/mdm_layout_desc_b.dat");
}

TEST(LayoutSearch, NothingFoundAndBadParameters) {
    VerboseMonitorLog log;
    TempDir dir;
    dir.Write("mdm_layout_desc.dat.old", "");
    char buffer[64] = {};
    // The folder can be opened, but its one file ends in ".old". This is a plain miss, as opposed
    // to the folder that cannot be opened at the end of the test.
    EXPECT_FALSE(FrameDecoder::SearchLayoutFile(dir.path().c_str(), buffer, sizeof buffer));
    EXPECT_FALSE(FrameDecoder::SearchLayoutFile(dir.path().c_str(), nullptr, 10));
    EXPECT_TRUE(log.Has(ANDROID_LOG_ERROR, "Bad parameters. buffer = [(nil)], bufferSize = [10]"));
    const std::string missing = dir.path() + "/absent";
    EXPECT_FALSE(FrameDecoder::SearchLayoutFile(missing.c_str(), buffer, sizeof buffer));
    EXPECT_TRUE(log.Has(ANDROID_LOG_ERROR, "Failed to opendir [" + missing + "]. err = [No such file or directory](2)"));
}

// A path that does not fit is refused rather than cut, since a shortened path would name another
// file or none. The file name and its slash alone take 30 characters, so the 16-byte buffer is too
// small whatever the temporary folder is called.
TEST(LayoutSearch, PathTooLongForTheBufferIsNotAMatch) {
    VerboseMonitorLog log;
    TempDir dir;
    dir.Write("mdm_layout_desc_long_name.dat", kMandatory);
    char buffer[16] = {};
    EXPECT_FALSE(FrameDecoder::SearchLayoutFile(dir.path().c_str(), buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
    // snprintf returns the length the full text would have had, without the terminator, even when
    // it had to cut. That is the number expected in the message.
    const size_t wanted = dir.path().size() + std::strlen("/mdm_layout_desc_long_name.dat");
    EXPECT_TRUE(log.Has(ANDROID_LOG_ERROR, "snprintf  szSearchDir err=" + std::to_string(wanted)));
}

// The default folders lie under MDMI_SYSROOT for the test's scope.
class DefaultLayoutFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be set before a decoder is built, because the constructor searches the default
        // folder right away. Clearing the properties keeps a modem setting from another test from
        // choosing the folder.
        setenv("MDMI_SYSROOT", root.path().c_str(), 1);
        mdmi_platform::ClearProperties();
    }
    void TearDown() override {
        // Environment and properties belong to the whole process, so both are reset for the tests
        // that follow.
        unsetenv("MDMI_SYSROOT");
        mdmi_platform::ClearProperties();
    }
    std::string Place(const std::string& folder, const std::string& name) {
        root.MakeDir(folder);
        // "mdm_layout_desc_" has 16 characters, so index 16 is the letter after it:
        // "mdm_layout_desc_v.dat" gives the message FROM_v(1). The name of message 1 then tells
        // which file was loaded. A name shorter than 16 characters makes substr throw.
        return root.Write(folder + "/" + name, kMandatory + "#MSG_INFO\nFROM_" + name.substr(16, 1) + "(1),f,8,1\n");
    }
    TempDir root;
    VerboseMonitorLog log;
};

// Both folders hold a valid layout during the whole test, so what decides between them is the
// property and not which file exists.
TEST_F(DefaultLayoutFolder, VendorFolderUnlessSingleBinModem) {
    Place("vendor/etc/mddb", "mdm_layout_desc_v.dat");
    Place("data/vendor/md_mon", "mdm_layout_desc_d.dat");
    {
        // A null path asks for the default search. Its own scope ends this decoder before the
        // property changes.
        FrameDecoder decoder(nullptr);
        EXPECT_TRUE(log.Has(ANDROID_LOG_DEBUG, "LayoutDescPath = [NULL]"));
        EXPECT_TRUE(log.Has(ANDROID_LOG_DEBUG,
                            "Layout file [" + root.path() + "/vendor/etc/mddb/mdm_layout_desc_v.dat] was found!"));
        EXPECT_STREQ(decoder.GetMsgString(TRAP_TYPE_EM, 1), "FROM_v");
        EXPECT_TRUE(decoder.IsLoaded());
    }
    // The vendor path was logged by the first decoder. The log is emptied so that the next check
    // sees the second search alone.
    log.Take();
    // Returns 0 on success. It has to come before the next decoder is built, since the choice of
    // folder is made during construction.
    ASSERT_EQ(__system_property_set("ro.vendor.korvane_single_bin_modem_support", "1"), 0);
    FrameDecoder decoder(nullptr);
    // The folder ends with a slash, so the found path has two.
    EXPECT_TRUE(log.Has(ANDROID_LOG_DEBUG,
                        "Layout file [" + root.path() + "/data/vendor/md_mon//mdm_layout_desc_d.dat] was found!"));
    EXPECT_STREQ(decoder.GetMsgString(TRAP_TYPE_EM, 1), "FROM_d");
}

// A null folder means the monitor folder for a direct search, even with the property unset. The
// constructor differs: given a null path without the property, it searches the vendor folder.
TEST_F(DefaultLayoutFolder, NullFolderSearchesTheMonitorFolder) {
    Place("data/vendor/md_mon", "mdm_layout_desc_d.dat");
    char buffer[FrameDecoder::kPathBufferSize] = {};
    ASSERT_TRUE(FrameDecoder::SearchLayoutFile(nullptr, buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), root.path() + "/data/vendor/md_mon//mdm_layout_desc_d.dat");
}

// Construction finishes although there is no folder to search. The search leaves the path empty,
// the load fails on it, and the object answers false to later questions instead of being unusable.
TEST_F(DefaultLayoutFolder, NoLayoutLeavesAnEmptyDecoder) {
    FrameDecoder decoder(nullptr);
    const std::string folder = root.path() + "/vendor/etc/mddb";
    EXPECT_TRUE(log.Has(ANDROID_LOG_ERROR, "Failed to find layout file in folder [" + folder + "]."));
    EXPECT_TRUE(log.Has(ANDROID_LOG_DEBUG, "Layout file [] was found!"));
    EXPECT_TRUE(log.Has(ANDROID_LOG_ERROR, "Failed to load layout description file: []"));
    Frame frame(16);
    FRAME_INFO info = {};
    // The frame has 16 bytes, enough for the usual positions, so the refusal comes from the
    // missing layout and not from a short buffer.
    EXPECT_FALSE(decoder.ParseFrameInfo(DHL_PRIMITIVE, 0, frame.data(), frame.size(), info));
    EXPECT_FALSE(decoder.IsSupportedDEF());
    EXPECT_FALSE(decoder.IsLoaded());
}

// The registry lives as long as the process, and a key is loaded on its first use. This test
// relies on being the first to ask for the default key, or it would get a decoder loaded from
// another folder; the other tests here build their decoders directly for that reason.
TEST_F(DefaultLayoutFolder, RegistryKeysDecodersByPath) {
    Place("vendor/etc/mddb", "mdm_layout_desc_v.dat");
    const std::string other = root.Write("mdm_layout_desc_other.dat", kMandatory + "#MSG_INFO\nOTHER(1),f,8,1\n");

    FrameDecoder* byDefault = FrameDecoder::GetInstance(nullptr);
    ASSERT_NE(byDefault, nullptr);
    EXPECT_EQ(FrameDecoder::GetInstance(nullptr), byDefault);
    // A null path is stored under the text "NULL", so passing that text finds the same decoder and
    // does not open a file of that name.
    EXPECT_EQ(FrameDecoder::GetInstance("NULL"), byDefault);
    EXPECT_STREQ(byDefault->GetMsgString(TRAP_TYPE_EM, 1), "FROM_v");

    // Concurrent first uses of one key share one decoder, loaded once.
    log.Take();
    FrameDecoder* seen[4] = {};
    std::vector<std::thread> threads;
    // Each lambda refers to its own array element, so the threads write to different places and
    // need no lock for the results.
    for (auto& s : seen) threads.emplace_back([&s, &other] { s = FrameDecoder::GetInstance(other.c_str()); });
    // The results and the log may be read only after the threads have ended. Destroying a thread
    // that was not joined would also end the process.
    for (auto& t : threads) t.join();
    for (FrameDecoder* s : seen) EXPECT_EQ(s, seen[0]);
    EXPECT_NE(seen[0], byDefault);
    EXPECT_STREQ(seen[0]->GetMsgString(TRAP_TYPE_EM, 1), "OTHER");
    size_t loads = 0;
    // The comparison yields 0 or 1, so this counts how often a constructor announced this path.
    // Equal pointers alone would not rule out a second decoder that was built, loaded and thrown
    // away.
    for (const std::string& t : log.Texts(ANDROID_LOG_DEBUG)) loads += t == "LayoutDescPath = [" + other + "]";
    EXPECT_EQ(loads, 1u);

    // A failed load is registered too and not retried.
    const std::string broken = root.path() + "/missing.dat";
    FrameDecoder* failed = FrameDecoder::GetInstance(broken.c_str());
    ASSERT_NE(failed, nullptr);
    // Puts a valid layout at the path that failed, so that a retry would succeed and be noticed.
    // The same decoder comes back and still refuses to parse, so a layout that appears later is
    // not picked up under this key.
    root.Write("missing.dat", kMandatory);
    EXPECT_EQ(FrameDecoder::GetInstance(broken.c_str()), failed);
    FRAME_INFO info = {};
    Frame frame(16);
    EXPECT_FALSE(failed->ParseFrameInfo(DHL_PRIMITIVE, 0, frame.data(), frame.size(), info));
}

}  // namespace
