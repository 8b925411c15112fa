// The exact texts the core writes along a client's ordinary road (construction, dumper, subscriber lists,
// ICD filters and ranges, the doer checks' closing lines, the receive path, destruction), misspellings and
// doubled blanks included. Session ids are random: "{a}" and "{b}" stand for them in the table.
#include <cstdio>
#include <memory>

#include "MonitorCoreFixture.h"
#include "mdmi_platform/log_capture.h"

using namespace libmdmonitor;
using namespace monitor_test;
using mdmi_platform::ScopedLogCapture;

namespace {

// Runs one scripted client session against a core and then looks up each entry of a table among
// the captured log lines. The lookup tests presence only, so a line may come at another point or
// more than once without failing. Two things that vary between runs are pinned: the clock is
// replaced by a fixed time, and the session ids are filled into the table once the core has handed
// them out. The script and the table belong together, since an entry passes only if some call in
// the script provokes its line.
constexpr int64_t kNow = 1700000000;
// Serves as the core's clock, so that the line about the doer's accessTime shows 1700000000 in
// each run.
int64_t FixedNow() { return kNow; }

struct Text {
    int priority;
    const char* text;
};

std::string Fill(std::string text, unsigned long a, unsigned long b) {
    for (const auto& [key, value] : {std::make_pair(std::string("{a}"), a), std::make_pair(std::string("{b}"), b)}) {
        // The search goes on from where the number was just written. Digits cannot form a new
        // placeholder, so the loop ends, and a line that names a session twice gets both filled:
        // with a = 12, "doerId = [{a}], sessionId = [{a}]" becomes "doerId = [12], sessionId =
        // [12]".
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at))
            text.replace(at, key.size(), std::to_string(value));
    }
    return text;
}

// Does nothing with the frames; the test needs it only for the line that prints the address of a
// registered dumper.
class NullDumper : public RawDataDumperVirtual {
public:
    void StartDump() override {}
    void StopDump() override {}
    void DumpData(const uint8_t*, uint32_t, const char*) override {}
};

constexpr int D = ANDROID_LOG_DEBUG;
constexpr int E = ANDROID_LOG_ERROR;

// Entries are grouped by subject, and their position has no effect on the check. The IDs are
// printed in decimal: 0x7005 is 28677 and 0x5000 is 20480. The filter line runs from 28672 to
// 28677, six IDs, whose bits fit in the 1 byte it reports.
const Text kTexts[] = {
    {D, "MonitorCore constructor"},
    {D, "MonitorCore constructor done!"},
    {D, "MonitorCore::onCreateSession"},
    {D, "MonitorCore::onCreateSession done! sessionId = [{a}]"},
    // EM subscriber lists (message 106497 on SIMs 0 to 3)
    {D, "MonitorCore::onSubscribeMultiTrap, doerId = [0], sessionId = [{a}], type = [3] , msgIdSize = [1]"},
    {D, "MonitorCore::onSubscribeMultiTrap, msgId = [106497]"},
    {D, "GetEMSubscribeCountInAllSim: msgId = [106497], count = 0"},
    {D, "AddEMSubscribeCount: Add new msgID with session record for msgId = [106497], simIdx = 0, seesionId = [{a}]"},
    {D, "AddEMSubscribeCount: Add new msgID with session record for msgId = [106497], simIdx = 3, seesionId = [{a}]"},
    {D, "GetEMSubscribeCountInAllSim: msgId = [106497], count = 1"},
    {D, "AddEMSubscribeCount: Search session id for msgId = [106497], simIdx = 2, find seesionId = [{a}]"},
    {D, "AddEMSubscribeCount: Add new session record for msgId = [106497], simIdx = 2, seesionId = [{b}]"},
    {D, "AddEMSubscribeCount: msgId = [106497], simIdx = 1, seesionId = [{b}] is already in"},
    {D, "RemoveEMSubscribeCount: Remove msgId = [106497], simIdx = 0, seesionId = [{a}]"},
    {D, "RemoveEMSubscribeCount: Remove msgId = [106497] entry in map for simIdx = 3"},
    {D, "MonitorCore::onUnsubscribeMultiTrap, doerId = [0], sessionId = [{b}], type = [3]"},
    {D, "MonitorCore::onUnsubscribeMultiTrap, msgId = [106497]"},
    // ICD subscriber lists (record 0x7005 = 28677)
    {D, "MonitorCore::onSubscribeMultiTrap, ICD msgId = [28677] type = 7 category = ICD_CATEGORY_LTE"},
    {D, "GetICDSubscribeCount: msgId = [28677], count = 0"},
    {D, "AddICDSubscribeCount: Add new msgID with session record for msgId = [28677],  seesionId = [{a}]"},
    {D, "AddICDSubscribeCount: Search session id for msgId = [28677], find seesionId = [{a}]"},
    {D, "AddICDSubscribeCount: Add new session record for msgId = [28677], seesionId = [{b}]"},
    {D, "AddICDSubscribeCount: msgId = [28677], seesionId = [{b}] is already in"},
    {D, "MonitorCore::onUnsubscribeMultiTrap, ICD msgId = [28677] type = 7 category = ICD_CATEGORY_LTE"},
    {D, "RemoveICDSubscribeCount: Remove msgId = [28677], seesionId = [{a}]"},
    {D, "RemoveICDSubscribeCount: Remove msgId = [28677] entry in map."},
    {E, "GetICDSubscribeMinIDValue,type=7, category=2: return default value = ffffffff"},
    {E, "GetICDSubscribeMaxIDValue,type=7, category=2: return default value = 00000000"},
    {E, "Failed to subscribe icd trap. No such category for ICD message id: [20480] for type: [7]"},
    {E, "Failed to unsubscribe trap. No such ICD category for ICD message id: [20480] for type: [8]"},
    // with a running sender: the ICD filter and the log request
    {D, "UpdateCurrentICDFilterToDHL: LTE record size = 1, LTE event size = 0, NR record size = 0, NR event size = 0, "
        "IMS record size = 0, IMS event size = 0."},
    {D, "UpdateCurrentICDFilterToDHL: filter max,min = [28677, 28672] , bitmask size = 1 B."},
    {E, "onSubscribeMultiTrap: send ICD log request batch commands for ids in filter."},
    {E, "MonitorCore::onListICDRange  ICD Range Type = 7 startId = [28672], endId = [32767]"},
    // the doer checks' closing lines
    {D, "Update doer's accessTime to [1700000000]."},
    {D, "Operation is done. ret = [0]"},
    {D, "Operation is done. ret = [12]"},
    {D, "MonitorCore::onEnableTrap, doerId = [{a}], sessionId = [{a}]"},
    {D, "MonitorCore::onCloseSession, doerId = [0], sessionId = [{b}]"},
    // the receive path
    {D, "MonitorCore::onRecvData update time info frame to session [{a}], time len = 8"},
    {D, "MonitorCore::onRecvData check in frame to session [{a}], type = 3."},
    {D, "(Perf)ICD onRecvData Begin: dhlFrameType: [224], RTOSTime: [77] len: [20]"},
    {ANDROID_LOG_VERBOSE, "ICD record id 28677."},
    {ANDROID_LOG_VERBOSE, "ICD event version 1, id = 28677."},
    {ANDROID_LOG_VERBOSE, "MonitorCore::onRecvData done!"},
    {ANDROID_LOG_VERBOSE,
     "dhlFrameType != DHL_PRIMITIVE && dhlFrameType != DHL_INDEX_TRACE && dhlFrameType != DHL_TIME_INFO && "
     "dhlFrameType != DHL_ICD_TUNNELING. type = [3]"},
    {D, "MonitorCore destructor"},
    {D, "MonitorCore destructor done!"},
};

TEST(MonitorLogTextTest, ClientRoadWritesTheExactTexts) {
    InstallEmFilterImage(MakeEmFilterImage());
    SetMonitorTimeSource(FixedNow);
    // Lower than in the other tests, because the table also holds verbose lines.
    monitorDebugLevel = 2;
    RecordingController controller;
    MDM_ICD_RANGE_PAYLOAD ranges = {};
    // One slot is filled and count says so. In decimal the range is 28672 to 32767, the two
    // numbers in the line from onListICDRange.
    ranges.count = 1;
    ranges.type[0] = TRAP_TYPE_ICD_RECORD;
    ranges.firstId[0] = 0x7000;
    ranges.lastId[0] = 0x7FFF;
    controller.SetRanges(ranges);
    NullDumper dumper;
    char dumperText[64];
    // Formatted with the same %p the core's line is expected to use, because the address differs
    // from run to run.
    std::snprintf(dumperText, sizeof dumperText, "RegisterRawDataDumper:: %p", static_cast<void*>(&dumper));

    // Capturing starts before the core is built; later, the constructor's lines would be missed.
    ScopedLogCapture capture;
    auto core = std::make_unique<MonitorCore>();
    core->RegisterLogController(&RecordingController::Entry, 1, &controller);
    core->RegisterRawDataDumper(&dumper);
    core->RegisterRawDataDumper(nullptr);
    const unsigned long a = core->onCreateSession("a");
    const unsigned long b = core->onCreateSession("b");
    auto multi = [&](bool subscribe, unsigned long s, TRAP_TYPE type, std::vector<unsigned long> ids) {
        const auto n = static_cast<unsigned int>(ids.size());
        return subscribe ? core->onSubscribeMultiTrap(0, s, type, ids.data(), n, false)
                         : core->onUnsubscribeMultiTrap(0, s, type, ids.data(), n, false);
    };
    // The order a, b, b takes the three ways through the subscriber list: a creates the entry, b
    // joins it, and the second b is found to be in already.
    for (unsigned long s : {a, b, b}) EXPECT_EQ(MONITOR_RET_SUCCESS, multi(true, s, TRAP_TYPE_EM, {kEmMsgWithEmId}));
    // Removing a leaves b in the entry; removing b empties it, which brings the line about the
    // entry leaving the map.
    for (unsigned long s : {a, b}) EXPECT_EQ(MONITOR_RET_SUCCESS, multi(false, s, TRAP_TYPE_EM, {kEmMsgWithEmId}));
    for (unsigned long s : {a, b, b}) EXPECT_EQ(MONITOR_RET_SUCCESS, multi(true, s, TRAP_TYPE_ICD_RECORD, {0x7005}));
    for (unsigned long s : {a, b}) EXPECT_EQ(MONITOR_RET_SUCCESS, multi(false, s, TRAP_TYPE_ICD_RECORD, {0x7005}));
    EXPECT_EQ(MONITOR_RET_NO_SUCH_ID, multi(true, a, TRAP_TYPE_ICD_RECORD, {0x5000}));
    EXPECT_EQ(MONITOR_RET_NO_SUCH_ID, multi(false, a, TRAP_TYPE_ICD_EVENT, {0x5000}));
    // The ICD subscription is repeated after this call because the filter and log request lines
    // need a running sender; the earlier round ran without one.
    EXPECT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(a, a));
    EXPECT_EQ(MONITOR_RET_SUCCESS, multi(true, a, TRAP_TYPE_ICD_RECORD, {0x7005}));
    std::vector<ICD_RANGE_INFO> listed;
    EXPECT_EQ(MONITOR_RET_SUCCESS, core->onListICDRange(a, listed));
    EXPECT_EQ(MONITOR_RET_SUCCESS, core->onCloseSession(0, b));

    const Bytes time = TimeInfoFrame(77);
    const Bytes primitive = PrimitiveFrame(kEmMsgWithEmId, 0, 16, 0);
    const Bytes record = ICDFrame(0x01, 0x7005, 4);
    const Bytes event = ICDFrame(0x10, 0x7005, 4);
    // The time frame goes first, since the (Perf) line of the ICD frames below is expected to show
    // its value, 77.
    EXPECT_TRUE(core->onRecvData(DHL_TIME_INFO, time.data(), time.size(), false));
    EXPECT_TRUE(core->onRecvData(DHL_PRIMITIVE, primitive.data(), primitive.size(), false));
    EXPECT_TRUE(core->onRecvData(DHL_ICD_TUNNELING, record.data(), record.size(), false));
    EXPECT_TRUE(core->onRecvData(DHL_ICD_TUNNELING, event.data(), event.size(), false));
    EXPECT_FALSE(core->onRecvData(3, time.data(), time.size(), false));
    // Destroyed before the checks, so that the destructor's two lines are in the capture.
    core.reset();

    EXPECT_TRUE(capture.Contains(ANDROID_LOG_DEBUG, "libmdmonitor", dumperText));
    // "(nil)" is how glibc prints a null pointer with %p; other C libraries may spell it
    // differently.
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_DEBUG, "libmdmonitor", "RegisterRawDataDumper:: (nil)"));
    for (const Text& t : kTexts) {
        const std::string text = Fill(t.text, a, b);
        EXPECT_TRUE(capture.Contains(t.priority, "libmdmonitor", text)) << "priority " << t.priority << ": " << text;
    }
    // This test has no fixture to restore the globals. It uses EXPECT throughout, so a failed
    // check does not skip these two lines.
    monitorDebugLevel = 6;
    SetMonitorTimeSource(nullptr);
}

}  // namespace
