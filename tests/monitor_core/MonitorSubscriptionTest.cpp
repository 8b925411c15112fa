// Subscriptions and the modem log filters: what the log controller is sent, in order and byte for byte,
// as clients subscribe, unsubscribe, enable and disable.
#include <algorithm>
#include <chrono>

#include "libmdmonitor/decoder/FrameDecoder.h"

#include "MonitorCoreFixture.h"
#include "mdmi_platform/log_capture.h"

using namespace libmdmonitor;
using namespace monitor_test;
using mdmi_platform::ScopedLogCapture;

namespace {

using Cmds = std::vector<MDM_LOG_CONTROL_CMD>;

// The low n bytes of the value, least significant first; higher ones are dropped. LE(130, 4) gives
// 82 00 00 00 in hex. Keep n at 8 or less, since a wider shift of a 64-bit value is undefined.
Bytes LE(uint64_t value, size_t n) {
    Bytes b;
    for (size_t i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A payload with its pointer field (8 bytes at `at`) zeroed, for comparison.
Bytes WithoutPointer(Bytes payload, size_t at) {
    // The address differs from run to run and cannot be compared. The second bound keeps a payload
    // that is too short from being written past its end, so it shows up as a failed comparison
    // instead.
    for (size_t i = 0; i < 8 && at + i < payload.size(); ++i) payload[at + i] = 0;
    return payload;
}

// The ICD filter record as the modem expects it, pointer zeroed.
Bytes ICDFilterRecord(bool isRecord, uint32_t baseId, uint32_t maxId, uint32_t maskSize, bool flag) {
    // 32 bytes in all: the kind at 0, baseId at 4, maxId at 8, four zero bytes at 12 that bring
    // the pointer to 16, maskSize at 24 and the flag at 28. Callers therefore pass 16 to
    // WithoutPointer. The mask has one bit per ID from baseId, so its size is (maxId - baseId) / 8
    // + 1.
    return Cat({{static_cast<uint8_t>(isRecord ? 1 : 0), 0, 0, 0}, LE(baseId, 4), LE(maxId, 4), LE(0, 4), LE(0, 8),
                LE(maskSize, 4), {static_cast<uint8_t>(flag ? 1 : 0), 0, 0, 0}});
}

// Eight bytes per ID, in the order given, as the batch request points to them. The order matters:
// the comparison with what was sent is byte for byte.
Bytes IdList(std::initializer_list<uint64_t> ids) {
    Bytes b;
    for (uint64_t id : ids) {
        const Bytes one = LE(id, 8);
        b.insert(b.end(), one.begin(), one.end());
    }
    return b;
}

// The image the modem gets when the given EM IDs are wanted on every SIM.
Bytes ExpectedEmImage(std::initializer_list<size_t> emIds) {
    Bytes image = MakeEmFilterImage();
    // Each SIM has its own table of one-byte switches, indexed by EM ID, so one wanted ID sets a
    // byte in each table.
    for (size_t offset : kEmFilterOffsets)
        for (size_t emId : emIds) image[offset + emId] = 1;
    // The checksum comes after the switches because it covers them. It is the sum, modulo 256, of
    // the bytes between the 8-byte header and the 8-byte tail, and its place works out as the last
    // byte but one of the image.
    uint8_t sum = 0;
    for (size_t i = 8; i < 8 + kEmFilterImageSize - 16; ++i) sum = static_cast<uint8_t>(sum + image[i]);
    image[14 + kEmFilterImageSize - 16] = sum;
    return image;
}

void ExpectEmFilter(const SentCommand& sent, const Bytes& image) {
    EXPECT_EQ(MDM_LOG_CTRL_SET_EM_FILTER, sent.cmd);
    EXPECT_EQ(1u, sent.version);
    // The payload is 16 bytes: the pointer first, then the image length and four zero bytes. The
    // image itself is compared through the copy the controller took.
    EXPECT_EQ(Cat({LE(0, 8), LE(image.size(), 4), LE(0, 4)}), WithoutPointer(sent.payload, 0));
    EXPECT_EQ(image, sent.pointedTo);
}

using MonitorSubscriptionTest = MonitorCoreTest;

TEST_F(MonitorSubscriptionTest, EmFilterFollowsFirstAndLastSubscriber) {
    const unsigned long a = Create();
    const unsigned long b = Create();
    ASSERT_EQ(MONITOR_RET_SUCCESS, Subscribe(a, TRAP_TYPE_EM, {kEmMsgWithEmId}));
    auto sent = controller.Take();
    ASSERT_EQ(1u, sent.size());
    // The message ID is translated to EM ID 1, and that is what indexes the switches.
    ExpectEmFilter(sent[0], ExpectedEmImage({1}));

    EXPECT_EQ(MONITOR_RET_SUCCESS, Subscribe(b, TRAP_TYPE_EM, {kEmMsgWithEmId}));
    // Only the change between no subscriber and one alters the filter, so the second subscriber
    // and the first one leaving are silent.
    EXPECT_EQ(Cmds{}, controller.TakeCommands());
    EXPECT_EQ(MONITOR_RET_SUCCESS, Unsubscribe(a, TRAP_TYPE_EM, {kEmMsgWithEmId}));
    EXPECT_EQ(Cmds{}, controller.TakeCommands());
    EXPECT_EQ(1u, core->GetEMSubscribeCount(kEmMsgWithEmId, 3));

    EXPECT_EQ(MONITOR_RET_SUCCESS, Unsubscribe(b, TRAP_TYPE_EM, {kEmMsgWithEmId}));
    sent = controller.Take();
    ASSERT_EQ(1u, sent.size());
    // With the last subscriber gone the image has no switch set, and it is sent so that the modem
    // stops too.
    ExpectEmFilter(sent[0], ExpectedEmImage({}));
    EXPECT_EQ(0u, core->GetEMSubscribeCount(kEmMsgWithEmId, 0));
}

TEST_F(MonitorSubscriptionTest, UnknownIdsAndTypesFailWithoutUndoingTheRest) {
    const unsigned long s = Create();
    ScopedLogCapture capture;
    // IDs are handled one by one: the unknown 5 decides the result, yet the valid ID after it is
    // still subscribed, as the status below shows.
    EXPECT_EQ(MONITOR_RET_NO_SUCH_ID, Subscribe(s, TRAP_TYPE_EM, {5, kEmMsgWithEmId2}));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor",
                                 "Failed to subscribe trap. No such message id: [5] for type: [3]"));
    EXPECT_EQ(MONITOR_RET_NO_SUCH_ID, Subscribe(s, TRAP_TYPE_ICD_RECORD, {0x5000, 0x7005}));
    // Values outside the named types are refused in the same way as named types that cannot be
    // subscribed, for both requests and before the IDs matter.
    for (TRAP_TYPE bad : {TRAP_TYPE_VOLTE, TRAP_TYPE_IP, TRAP_TYPE_NONE, static_cast<TRAP_TYPE>(1),
                          static_cast<TRAP_TYPE>(9)}) {
        EXPECT_EQ(MONITOR_RET_BAD_TRAP_TYPE, Subscribe(s, bad, {1}));
        EXPECT_EQ(MONITOR_RET_BAD_TRAP_TYPE, Unsubscribe(s, bad, {1}));
    }
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor", "Failed to subscribe trap. Bad type: [6]"));

    MONITOR_SESSION_STATUS status;
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onGetSession(s, s, status));
    EXPECT_EQ(std::vector<unsigned long>{kEmMsgWithEmId2}, status.subscriptions[TRAP_TYPE_EM]);
    EXPECT_EQ(std::vector<unsigned long>{0x7005}, status.subscriptions[TRAP_TYPE_ICD_RECORD]);
    EXPECT_EQ(1u, core->GetICDSubscribeCount(TRAP_TYPE_ICD_RECORD, ICD_CATEGORY_LTE, 0x7005));
}

TEST_F(MonitorSubscriptionTest, FirstEnableStartsLoggingWithEveryICDFilter) {
    const unsigned long s = Create();
    // Given highest first, but the mask and the ID list below come out in ascending order.
    ASSERT_EQ(MONITOR_RET_SUCCESS, Subscribe(s, TRAP_TYPE_ICD_RECORD, {0x7013, 0x7005}));
    ASSERT_EQ(MONITOR_RET_SUCCESS, Subscribe(s, TRAP_TYPE_ICD_EVENT, {0x2301}));
    EXPECT_EQ(Cmds{}, controller.TakeCommands());  // nothing runs yet: the modem is not told

    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(0, s));
    const auto sent = controller.Take();
    // START and OTA_OFF, then a filter and a log request for each of the two kinds, records before
    // events. OTA_OFF goes out because nobody has subscribed to OTA.
    ASSERT_EQ(6u, sent.size());
    EXPECT_EQ(MDM_LOG_CTRL_START, sent[0].cmd);
    EXPECT_EQ(Bytes{1}, sent[0].payload);  // the layout supports DEF
    EXPECT_EQ(MDM_LOG_CTRL_OTA_OFF, sent[1].cmd);
    EXPECT_FALSE(sent[1].hadPayload);
    EXPECT_EQ(MDM_LOG_CTRL_SET_ICD_FILTER, sent[2].cmd);
    EXPECT_EQ(ICDFilterRecord(true, 0x7000, 0x7013, 3, false), WithoutPointer(sent[2].payload, 16));
    // From base 0x7000, ID 0x7005 is offset 5: byte 0, bit 5, or 0x20. ID 0x7013 is offset 19:
    // byte 2, bit 3, or 0x08. The highest offset also gives the size, 19 / 8 + 1 = 3.
    EXPECT_EQ((Bytes{0x20, 0x00, 0x08}), sent[2].pointedTo);
    EXPECT_EQ(MDM_LOG_CTRL_ICD_LOG_REQUEST_BATCH, sent[3].cmd);
    EXPECT_EQ(Cat({LE(2, 4), LE(4, 4), LE(0, 8)}), WithoutPointer(sent[3].payload, 8));  // count, 2 * count
    EXPECT_EQ(IdList({0x7005, 0x7013}), sent[3].pointedTo);
    EXPECT_EQ(MDM_LOG_CTRL_SET_ICD_FILTER, sent[4].cmd);
    EXPECT_EQ(ICDFilterRecord(false, 0x2300, 0x2301, 1, false), WithoutPointer(sent[4].payload, 16));
    // 0x2301 is offset 1 from 0x2300, so bit 1 of a single byte.
    EXPECT_EQ(Bytes{0x02}, sent[4].pointedTo);
    EXPECT_EQ(IdList({0x2301}), sent[5].pointedTo);
    EXPECT_TRUE(Enabled(s));

    // A second sender changes nothing at the modem.
    const unsigned long t = Create();
    EXPECT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(t, t));
    EXPECT_EQ(Cmds{}, controller.TakeCommands());
}

TEST_F(MonitorSubscriptionTest, RunningICDSubscriptionsUpdateFiltersAndRequestLogs) {
    const unsigned long s = Create();
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(s, s));
    // Drops what the enable sent, so that the checks below see only what each request causes.
    controller.Take();

    ASSERT_EQ(MONITOR_RET_SUCCESS, Subscribe(s, TRAP_TYPE_ICD_EVENT, {0x9001}, true));
    auto sent = controller.Take();
    ASSERT_EQ(2u, sent.size());
    // The last argument of Subscribe ends up as the flag in the filter record. The next new ID is
    // subscribed without it and its record carries 0, so the flag belongs to the request and is
    // not remembered.
    EXPECT_EQ(ICDFilterRecord(false, 0x9000, 0x9001, 1, true), WithoutPointer(sent[0].payload, 16));
    EXPECT_EQ(Bytes{0x02}, sent[0].pointedTo);
    EXPECT_EQ(IdList({0x9001}), sent[1].pointedTo);

    // Again: one list entry, no filter, but the log request still goes out.
    ASSERT_EQ(MONITOR_RET_SUCCESS, Subscribe(s, TRAP_TYPE_ICD_EVENT, {0x9001}));
    EXPECT_EQ(1u, core->GetICDSubscribeCount(TRAP_TYPE_ICD_EVENT, ICD_CATEGORY_NR, 0x9001));
    EXPECT_EQ(Cmds{MDM_LOG_CTRL_ICD_LOG_REQUEST_BATCH}, controller.TakeCommands());

    // A rejected ID is still part of the request's log request.
    EXPECT_EQ(MONITOR_RET_NO_SUCH_ID, Subscribe(s, TRAP_TYPE_ICD_EVENT, {0x5000, 0x9009}));
    sent = controller.Take();
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ(ICDFilterRecord(false, 0x9000, 0x9009, 2, false), WithoutPointer(sent[0].payload, 16));
    // The refused 0x5000 does not widen the range. 0x9001 keeps bit 1 of byte 0, and 0x9009 is
    // offset 9, which is bit 1 of byte 1.
    EXPECT_EQ((Bytes{0x02, 0x02}), sent[0].pointedTo);
    EXPECT_EQ(IdList({0x5000, 0x9009}), sent[1].pointedTo);

    // Unsubscribing sends the old range with the removed bit cleared, and no log request.
    ASSERT_EQ(MONITOR_RET_SUCCESS, Unsubscribe(s, TRAP_TYPE_ICD_EVENT, {0x9009}));
    sent = controller.Take();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(ICDFilterRecord(false, 0x9000, 0x9009, 2, false), WithoutPointer(sent[0].payload, 16));
    // The mask still spans up to 0x9009 so that its cleared bit reaches the modem. The range that
    // remains, up to 0x9001, has a one-byte mask that would not mention 0x9009 at all. The maximum
    // drops only for later filters, as the next check shows.
    EXPECT_EQ((Bytes{0x02, 0x00}), sent[0].pointedTo);
    EXPECT_EQ(0x9001u, core->GetICDSubscribeMaxIDValue(TRAP_TYPE_ICD_EVENT, ICD_CATEGORY_NR));
}

TEST_F(MonitorSubscriptionTest, ICDFilterIsBuiltOnlyForAValidRangeAndOnlyFromIdsInside) {
    const unsigned long s = Create();
    ASSERT_EQ(MONITOR_RET_SUCCESS, Subscribe(s, TRAP_TYPE_ICD_RECORD, {0x7005, 0x7013}));
    ScopedLogCapture capture;
    // A minimum above the maximum is refused before anything is sent. The log names the maximum
    // first, hence 0 and then 4294967295.
    EXPECT_EQ(MDM_LOG_CTRL_RET_FAIL,
              core->UpdateCurrentICDFilterToDHL(TRAP_TYPE_ICD_RECORD, ICD_CATEGORY_NR, 0xFFFFFFFF, 0, true, false));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor",
                                 "UpdateCurrentICDFilterToDHL: MSGID range error,max,min = [0, 4294967295]"));
    // Subscriptions in the category do not help: the two bounds alone make the range invalid.
    EXPECT_EQ(MDM_LOG_CTRL_RET_FAIL,
              core->UpdateCurrentICDFilterToDHL(TRAP_TYPE_ICD_RECORD, ICD_CATEGORY_LTE, 0x7013, 0x7005, true, false));
    EXPECT_EQ(Cmds{}, controller.TakeCommands());

    // A range narrower than the subscriptions: IDs outside it are neither set nor requested.
    EXPECT_EQ(MDM_LOG_CTRL_RET_OK,
              core->UpdateCurrentICDFilterToDHL(TRAP_TYPE_ICD_RECORD, ICD_CATEGORY_LTE, 0x7010, 0x7013, true, false));
    const auto sent = controller.Take();
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ(ICDFilterRecord(true, 0x7010, 0x7013, 1, false), WithoutPointer(sent[0].payload, 16));
    // 0x7013 is offset 3 from 0x7010, so 0x08. 0x7005 lies below the base and has no bit that
    // could stand for it.
    EXPECT_EQ(Bytes{0x08}, sent[0].pointedTo);
    EXPECT_EQ(IdList({0x7013}), sent[1].pointedTo);

    core->RegisterLogController(nullptr, 0, nullptr);
    // Without a controller a valid range still counts as done, unlike LogControl, which answers
    // with a failure.
    EXPECT_EQ(MDM_LOG_CTRL_RET_OK,
              core->UpdateCurrentICDFilterToDHL(TRAP_TYPE_ICD_RECORD, ICD_CATEGORY_LTE, 0x7005, 0x7013, true, false));
}

TEST_F(MonitorSubscriptionTest, RefusedBatchGoesOutOneByOneInBursts) {
    const unsigned long s = Create();
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(s, s));
    controller.Take();
    // The refused batch makes the core fall back to one request per ID.
    controller.SetAnswer(MDM_LOG_CTRL_ICD_LOG_REQUEST_BATCH, MDM_LOG_CTRL_RET_FAIL);
    std::vector<unsigned long> ids;
    // The loop gives the 65 IDs 0x7100 to 0x7140. With 65 of them, two full bursts of 30 are
    // followed by a rest of 5.
    for (unsigned long id = 0x17100; id < 0x17100 + 65; ++id) ids.push_back(id & 0xFFFF);  // low 16 bits go out
    ScopedLogCapture capture;
    const auto start = std::chrono::steady_clock::now();
    // The request succeeds although its batch was refused, because the single requests stand in
    // for it.
    ASSERT_EQ(MONITOR_RET_SUCCESS, Subscribe(s, TRAP_TYPE_ICD_RECORD, ids));
    // Two pauses of 50 ms, after the 30th and the 60th request, make 100 ms the least it can take.
    // It is a lower bound only, so a slow machine does not fail it.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    const auto sent = controller.Take();
    // The filter, the refused batch, then one command for each ID, in the order of the list.
    ASSERT_EQ(2u + 65u, sent.size());
    EXPECT_EQ(MDM_LOG_CTRL_SET_ICD_FILTER, sent[0].cmd);
    EXPECT_EQ(MDM_LOG_CTRL_ICD_LOG_REQUEST_BATCH, sent[1].cmd);
    EXPECT_EQ(Cat({LE(65, 4), LE(130, 4), LE(0, 8)}), WithoutPointer(sent[1].payload, 8));
    for (size_t i = 0; i < 65; ++i) {
        EXPECT_EQ(MDM_LOG_CTRL_ICD_LOG_REQUEST, sent[2 + i].cmd);
        // A single request carries its ID in two bytes, while the batch uses eight for each.
        EXPECT_EQ(LE(ids[i], 2), sent[2 + i].payload);
    }
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor",
                                 "SendICDLogRequest log request,sleep 50ms. icd counts = 30"));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor",
                                 "SendICDLogRequest log request,sleep 50ms. icd counts = 60"));
}

TEST_F(MonitorSubscriptionTest, LastDisableStopsLogging) {
    const unsigned long a = Create();
    const unsigned long b = Create();
    ASSERT_EQ(MONITOR_RET_SUCCESS, Subscribe(a, TRAP_TYPE_OTA, {kOtaGlobalId}));
    // The OTA switch is sent at once, though no sender runs yet. ICD filters, by contrast, wait
    // for the first enable.
    EXPECT_EQ(Cmds{MDM_LOG_CTRL_OTA_ON}, controller.TakeCommands());
    ASSERT_EQ(MONITOR_RET_SUCCESS, Subscribe(b, TRAP_TYPE_OTA, {kOtaGlobalId}));
    EXPECT_EQ(Cmds{}, controller.TakeCommands());  // OTA was already wanted

    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(0, a));
    // Starting sends the OTA state again, this time as ON, since there are subscribers.
    EXPECT_EQ((Cmds{MDM_LOG_CTRL_START, MDM_LOG_CTRL_OTA_ON}), controller.TakeCommands());
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(0, b));
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onDisableTrap(0, a));
    // The second enable and the first disable are silent: one sender ran before and after each of
    // them.
    EXPECT_EQ(Cmds{}, controller.TakeCommands());
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onDisableTrap(0, b));
    const auto sent = controller.Take();
    ASSERT_EQ(2u, sent.size());
    // OTA is switched off before STOP, even though both sessions are still subscribed to it. The
    // next start takes the state from the subscriptions again.
    EXPECT_EQ(MDM_LOG_CTRL_OTA_OFF, sent[0].cmd);
    EXPECT_EQ(MDM_LOG_CTRL_STOP, sent[1].cmd);
    EXPECT_EQ(1u, sent[1].version);
    EXPECT_FALSE(sent[1].hadPayload);
    EXPECT_FALSE(Enabled(b));
}

// One run of enables and disables on two fresh sessions; the numbers in the lists are indexes into
// that pair.
struct DisableCase {
    const char* name;
    std::vector<int> enabled;   // sessions 0 and 1 enabled first, in this order
    std::vector<int> disabled;  // then disabled, in this order
    Cmds lastDisableSends;      // what the last of them sends to the modem
    std::vector<bool> runningAfter;
};

TEST_F(MonitorSubscriptionTest, OnlyStoppingTheLastRunningSenderStopsTheModem) {
    const DisableCase cases[] = {
        {"idle target while another runs", {0}, {1}, {}, {true, false}},
        {"idle target while none runs", {}, {1}, {}, {false, false}},
        {"the only running target", {0}, {0}, {MDM_LOG_CTRL_OTA_OFF, MDM_LOG_CTRL_STOP}, {false, false}},
        {"one of two running", {0, 1}, {0}, {}, {false, true}},
        {"the last of two", {0, 1}, {1, 0}, {MDM_LOG_CTRL_OTA_OFF, MDM_LOG_CTRL_STOP}, {false, false}},
        {"the only running target twice", {0}, {0, 0}, {}, {false, false}},
    };
    for (const DisableCase& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned long ids[2] = {Create(), Create()};
        for (int i : c.enabled) ASSERT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(0, ids[i]));
        for (size_t n = 0; n < c.disabled.size(); ++n) {
            // Emptied before each disable, so that only the last one's commands are left to
            // compare. In the case that disables the same target twice, the STOP of the first call
            // is dropped here, and the second call must succeed and send nothing.
            controller.Take();
            EXPECT_EQ(MONITOR_RET_SUCCESS, core->onDisableTrap(0, ids[c.disabled[n]]));
        }
        EXPECT_EQ(c.lastDisableSends, controller.TakeCommands());
        for (int i = 0; i < 2; ++i) EXPECT_EQ(c.runningAfter[i], Enabled(ids[i])) << "session " << i;
        // A sender left running would count in the next case and keep its last disable from
        // stopping the modem.
        for (unsigned long id : ids) core->onCloseSession(0, id);
    }
}

TEST_F(MonitorSubscriptionTest, OtaUnsubscribeSendsNothingAndUnknownIdsFail) {
    const unsigned long s = Create();
    ASSERT_EQ(MONITOR_RET_SUCCESS, Subscribe(s, TRAP_TYPE_OTA, {kOtaGlobalId}));
    EXPECT_EQ(Cmds{MDM_LOG_CTRL_OTA_ON}, controller.TakeCommands());
    EXPECT_EQ(MONITOR_RET_SUCCESS, Unsubscribe(s, TRAP_TYPE_OTA, {kOtaGlobalId}));  // the last OTA subscription
    // Unlike EM, where the last unsubscribe sends a new filter, the last OTA unsubscribe leaves
    // the modem as it is, though the count does go down to 0.
    EXPECT_EQ(Cmds{}, controller.TakeCommands());
    EXPECT_EQ(0u, core->GetTypeSubscribedCount(TRAP_TYPE_OTA));

    ASSERT_EQ(MONITOR_RET_SUCCESS, Subscribe(s, TRAP_TYPE_EM, {kEmMsgWithEmId}));
    controller.Take();
    ScopedLogCapture capture;
    // An unknown ID fails the request with its message; the known one beside it is still removed.
    EXPECT_EQ(MONITOR_RET_NO_SUCH_ID, Unsubscribe(s, TRAP_TYPE_EM, {5, kEmMsgWithEmId}));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor",
                                 "Failed to subscribe trap. No such message id: [5] for type: [3]"));
    // The count shows the removal in the core and the filter below shows it at the modem: both
    // happen although the request as a whole failed.
    EXPECT_EQ(0u, core->GetEMSubscribeCount(kEmMsgWithEmId, 0));
    const auto sent = controller.Take();
    ASSERT_EQ(1u, sent.size());
    ExpectEmFilter(sent[0], ExpectedEmImage({}));
}

TEST_F(MonitorSubscriptionTest, EmFilterUpdateWithoutAControllerLeavesTheImageAlone) {
    const unsigned long s = Create();
    ASSERT_EQ(MONITOR_RET_SUCCESS, Subscribe(s, TRAP_TYPE_EM, {kEmMsgWithEmId}));
    controller.Take();
    const EMFilterManager& filter = core->GetEMFilterManager();
    // A copy, because the buffer is edited in place and a pointer would compare it with itself.
    const Bytes before(filter.GetBuffer(), filter.GetBuffer() + filter.GetBufferSize());
    core->RegisterLogController(nullptr, 0, nullptr);
    ASSERT_EQ(MONITOR_RET_SUCCESS, Subscribe(s, TRAP_TYPE_EM, {kEmMsgWithEmId2}));  // a new EM ID: filter changed
    // Asked for once more, directly: with no controller the image must not run ahead of what the
    // modem was last sent.
    core->UpdateCurrentEMFilterToDHL();
    EXPECT_EQ(before, Bytes(filter.GetBuffer(), filter.GetBuffer() + filter.GetBufferSize()));
    EXPECT_EQ(Cmds{}, controller.TakeCommands());
}

TEST_F(MonitorSubscriptionTest, WithoutAnEmFilterImageNothingIsEditedOrSent) {
    // Done before a new core is made, since the fixture's own core has already been set up with
    // the image in place.
    RemoveEmFilterImage();
    FrameDecoder::GetInstance(nullptr);  // loaded ahead, so that only the core's own messages are seen below
    ScopedLogCapture capture;
    MonitorCore bare;
    bare.RegisterLogController(&RecordingController::Entry, 1, &controller);
    // The missing image is told once, here.
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor",
                                 "Failed to find em filter file in folder [" + SysRoot() + "/vendor/etc/firmware]."));
    // Takes the expected error out of the capture, so that the last loop can demand that no
    // further error follows.
    capture.Take();

    const unsigned long s = bare.onCreateSession("client");
    unsigned long ids[] = {kEmMsgWithEmId, kEmMsgWithEmId2};
    EXPECT_EQ(MONITOR_RET_SUCCESS, bare.onSubscribeMultiTrap(0, s, TRAP_TYPE_EM, ids, 2, false));
    // Only the first of the two IDs is removed; the count below is that of the second.
    EXPECT_EQ(MONITOR_RET_SUCCESS, bare.onUnsubscribeMultiTrap(0, s, TRAP_TYPE_EM, ids, 1, false));
    EXPECT_EQ(1u, bare.GetEMSubscribeCount(kEmMsgWithEmId2, 0));  // the bookkeeping goes on
    EXPECT_EQ(Cmds{}, controller.TakeCommands());
    for (const auto& r : capture.Take()) EXPECT_NE(ANDROID_LOG_ERROR, r.priority) << r.text;
}

// The layout puts SIM 4's 512 switches at 1648, past the end of a 1700-byte image, while its switch for EM
// ID 1 lies inside. Clearing that SIM cannot be done whole, so no edit is made and nothing is sent: a
// filter with some switches set and others never cleared would leave a message on after its unsubscribe.
TEST_F(MonitorSubscriptionTest, EmFilterEditThatCannotBeAppliedWholeChangesAndSendsNothing) {
    constexpr size_t kShortImage = 1700;
    Bytes image(kShortImage, 0);
    // The header has to be accepted for the image to load. Its length field leaves out 16 bytes of
    // header and tail, so it holds 1684 here.
    const Bytes frameHeader = Cat({LE(0xE5CFDBAC, 4), LE(0, 2), LE(kShortImage - 16, 2)});
    std::copy(frameHeader.begin(), frameHeader.end(), image.begin());
    InstallEmFilterImage(image);
    MonitorCore shortImage;
    shortImage.RegisterLogController(&RecordingController::Entry, 1, &controller);
    const EMFilterManager& filter = shortImage.GetEMFilterManager();
    // Without this the test could pass for the wrong reason, as a core with no image sends nothing
    // either.
    ASSERT_TRUE(filter.IsLoaded());
    controller.Take();

    const unsigned long s = shortImage.onCreateSession("client");
    unsigned long id = kEmMsgWithEmId;
    ScopedLogCapture capture;
    // The subscription itself is kept and reported as a success; only the filter is held back.
    EXPECT_EQ(MONITOR_RET_SUCCESS, shortImage.onSubscribeMultiTrap(0, s, TRAP_TYPE_EM, &id, 1, false));
    EXPECT_EQ(Cmds{}, controller.TakeCommands());
    // The tables of the first three SIMs fit into the image, so they could have been edited before
    // the fourth failed. They must be unchanged too.
    EXPECT_EQ(image, Bytes(filter.GetBuffer(), filter.GetBuffer() + filter.GetBufferSize()));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor",
                                 "UpdateCurrentEMFilterToDHL: EM filter edit failed for simIdx = [3], filter not sent."));
    // The way back is the same: switching the message off needs the fourth table as well, so it
    // sends nothing and leaves the image alone.
    EXPECT_EQ(MONITOR_RET_SUCCESS, shortImage.onUnsubscribeMultiTrap(0, s, TRAP_TYPE_EM, &id, 1, false));
    EXPECT_EQ(Cmds{}, controller.TakeCommands());
    EXPECT_EQ(image, Bytes(filter.GetBuffer(), filter.GetBuffer() + filter.GetBufferSize()));
}

// Cores made while it lives get no layout decoder, as when the decoder cannot be made.
struct NoDecoderScope {
    static FrameDecoder* None() { return nullptr; }
    // The source is shared by all cores, so the destructor hands it back; otherwise cores of later
    // tests would have no decoder either.
    NoDecoderScope() { MonitorCore::SetDecoderSource(&None); }
    ~NoDecoderScope() { MonitorCore::SetDecoderSource(nullptr); }
};

TEST_F(MonitorSubscriptionTest, WithoutADecoderMessageIdsAreRefusedAndFramesDropped) {
    // It has to stand before the core, which takes its decoder from the source. The fixture's core
    // was made earlier and is not affected.
    NoDecoderScope noDecoder;
    MonitorCore bare;
    bare.RegisterLogController(&RecordingController::Entry, 1, &controller);
    const unsigned long s = bare.onCreateSession("client");
    unsigned long em[] = {kEmMsgWithEmId};
    unsigned long ota[] = {kOtaGlobalId};
    unsigned long icd[] = {0x7005};
    ScopedLogCapture capture;
    // This ID is known in the other tests. It takes the layout to tell that, so without one it is
    // refused like any unknown ID.
    EXPECT_EQ(MONITOR_RET_NO_SUCH_ID, bare.onSubscribeMultiTrap(0, s, TRAP_TYPE_EM, em, 1, false));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor",
                                 "Failed to subscribe trap. No such message id: [106497] for type: [3]"));
    EXPECT_EQ(MONITOR_RET_NO_SUCH_ID, bare.onSubscribeMultiTrap(0, s, TRAP_TYPE_OTA, ota, 1, false));
    EXPECT_EQ(MONITOR_RET_NO_SUCH_ID, bare.onUnsubscribeMultiTrap(0, s, TRAP_TYPE_EM, em, 1, false));
    // ICD IDs are accepted without the layout. Nothing is sent for this one yet, because no sender
    // runs.
    EXPECT_EQ(MONITOR_RET_SUCCESS, bare.onSubscribeMultiTrap(0, s, TRAP_TYPE_ICD_RECORD, icd, 1, false));
    EXPECT_EQ(Cmds{}, controller.TakeCommands());

    // Starting still works, without the DEF flag; ICD frames need no layout, primitives do.
    EXPECT_EQ(MONITOR_RET_SUCCESS, bare.onEnableTrap(0, s));
    const auto sent = controller.Take();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(MDM_LOG_CTRL_START, sent[0].cmd);
    EXPECT_EQ(Bytes{0}, sent[0].payload);
    const Bytes primitive = PrimitiveFrame(kEmMsgWithEmId, 0, 20, 0);
    // Primitives and index traces are refused, while the ICD frame at the end is accepted.
    EXPECT_FALSE(bare.onRecvData(DHL_PRIMITIVE, primitive.data(), primitive.size(), false));
    const Bytes trace = IndexTraceFrame(kOtaTraceId, kOtaGlobalId, {1});
    EXPECT_FALSE(bare.onRecvData(DHL_INDEX_TRACE, trace.data(), trace.size(), false));
    const Bytes record = ICDFrame(0x01, 0x7005, 4);
    EXPECT_TRUE(bare.onRecvData(DHL_ICD_TUNNELING, record.data(), record.size(), true));
}

// One command gets a special answer and the others keep their usual one, so each result shows
// which answers the enable and the disable pass on.
struct AnswerCase {
    const char* name;
    MDM_LOG_CONTROL_CMD cmd;
    MDM_LOG_CONTROL_RETCODE answer;
    MONITOR_RETCODE enableResult;
    MONITOR_RETCODE disableResult;
};

TEST_F(MonitorSubscriptionTest, ControllerAnswersBecomeResultsWithoutUndoingTheStart) {
    const AnswerCase cases[] = {
        {"START code 2", MDM_LOG_CTRL_START, MDM_LOG_CTRL_RET_CODE2, MONITOR_RET_LOG_CONTROL_CODE2, MONITOR_RET_SUCCESS},
        {"START fails", MDM_LOG_CTRL_START, MDM_LOG_CTRL_RET_FAIL, MONITOR_RET_LOG_CONTROL_FAILED, MONITOR_RET_SUCCESS},
        {"START other", MDM_LOG_CTRL_START, static_cast<MDM_LOG_CONTROL_RETCODE>(7), MONITOR_RET_SUCCESS,
         MONITOR_RET_SUCCESS},
        {"STOP code 2", MDM_LOG_CTRL_STOP, MDM_LOG_CTRL_RET_CODE2, MONITOR_RET_SUCCESS, MONITOR_RET_LOG_CONTROL_CODE2},
        {"OTA off fails", MDM_LOG_CTRL_OTA_OFF, MDM_LOG_CTRL_RET_FAIL, MONITOR_RET_SUCCESS,
         MONITOR_RET_LOG_CONTROL_FAILED},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new controller for each case, so that no special answer stays on into the next. The
        // core keeps a pointer to it, so the session is closed inside the loop, and the
        // registration is replaced before the core sends again.
        RecordingController answers;
        answers.SetAnswer(c.cmd, c.answer);
        core->RegisterLogController(&RecordingController::Entry, 1, &answers);
        const unsigned long s = Create();
        // START alone decides the result. In the last case the enable sends OTA_OFF as well, since
        // nobody wants OTA, and its failure is not reported. Answer 7 is neither of the two known
        // errors and counts as success.
        EXPECT_EQ(c.enableResult, core->onEnableTrap(0, s));
        // The sender runs whatever START was answered. A caller that gets an error here still has
        // an enabled session to disable.
        EXPECT_TRUE(Enabled(s));
        // A disable reports a failure of either command: OTA_OFF fails in the last case although
        // STOP is accepted.
        EXPECT_EQ(c.disableResult, core->onDisableTrap(0, s));
        core->onCloseSession(0, s);
    }
    // Without a controller, START cannot go out, yet the sender runs.
    core->RegisterLogController(nullptr, 0, nullptr);
    const unsigned long s = Create();
    EXPECT_EQ(MONITOR_RET_LOG_CONTROL_FAILED, core->onEnableTrap(0, s));
    EXPECT_TRUE(Enabled(s));
    // The sender had been running, so the disable tries to stop the modem and reports that it
    // could not.
    EXPECT_EQ(MONITOR_RET_LOG_CONTROL_FAILED, core->onDisableTrap(0, s));
    EXPECT_EQ(MDM_LOG_CTRL_RET_FAIL, core->LogControl(MDM_LOG_CTRL_STOP));
}

TEST_F(MonitorSubscriptionTest, PlainCommandsNeedVersionOne) {
    core->RegisterLogController(&RecordingController::Entry, 2, &controller);
    // Commands without a payload are refused for a controller registered with version 2, before
    // they reach it.
    EXPECT_EQ(MDM_LOG_CTRL_RET_FAIL, core->LogControl(MDM_LOG_CTRL_OTA_ON));
    const unsigned long s = Create();
    // Subscribing to OTA needs such a command, so the refusal becomes the result of the request.
    EXPECT_EQ(MONITOR_RET_LOG_CONTROL_FAILED, Subscribe(s, TRAP_TYPE_OTA, {kOtaGlobalId}));
    ASSERT_EQ(MONITOR_RET_SUCCESS, Subscribe(s, TRAP_TYPE_EM, {kEmMsgWithEmId}));
    const auto sent = controller.Take();
    ASSERT_EQ(1u, sent.size());  // only the command with a payload went out, with the registered version
    EXPECT_EQ(MDM_LOG_CTRL_SET_EM_FILTER, sent[0].cmd);
    EXPECT_EQ(2u, sent[0].version);
}

TEST_F(MonitorSubscriptionTest, ICDRangesAreAskedOnceAndCached) {
    const unsigned long s = Create();
    MDM_ICD_RANGE_PAYLOAD none = {};
    controller.SetRanges(none);
    // Starts with three entries, so that the empty answer must clear what the caller passed in.
    std::vector<ICD_RANGE_INFO> ranges(3);
    EXPECT_EQ(MONITOR_RET_SUCCESS, core->onListICDRange(s, ranges));
    EXPECT_TRUE(ranges.empty());
    // An empty answer is not kept: the next call asks the modem again and gets the two ranges.
    EXPECT_EQ(Cmds{MDM_LOG_CTRL_GET_ICD_RANGE}, controller.TakeCommands());

    MDM_ICD_RANGE_PAYLOAD two = {};
    two.count = 2;
    two.type[0] = TRAP_TYPE_ICD_RECORD;
    two.firstId[0] = 0x7000;
    two.lastId[0] = 0x7FFF;
    two.type[1] = TRAP_TYPE_ICD_EVENT;
    two.firstId[1] = 0x9000;
    two.lastId[1] = 0x90FF;
    controller.SetRanges(two);
    controller.SetAnswer(MDM_LOG_CTRL_GET_ICD_RANGE, MDM_LOG_CTRL_RET_CODE2);
    // The error and the ranges are passed on together: the caller gets the code, and the list is
    // filled and cached all the same.
    EXPECT_EQ(MONITOR_RET_LOG_CONTROL_CODE2, core->onListICDRange(s, ranges));
    ASSERT_EQ(2u, ranges.size());
    EXPECT_EQ(TRAP_TYPE_ICD_EVENT, ranges[1].type);
    EXPECT_EQ(0x9000u, ranges[1].startId);
    EXPECT_EQ(0x90FFu, ranges[1].endId);
    controller.Take();
    // Served from the cache. The controller would still answer with the error, so success and the
    // absence of a command both show that it was not asked.
    EXPECT_EQ(MONITOR_RET_SUCCESS, core->onListICDRange(s, ranges));
    EXPECT_EQ(2u, ranges.size());
    EXPECT_EQ(Cmds{}, controller.TakeCommands());

    // A count beyond the table is read as twenty entries at most.
    RecordingController many;
    MDM_ICD_RANGE_PAYLOAD full = {};
    full.count = 1000;
    many.SetRanges(full);
    // A separate core, because the first one has its ranges cached and would never see the count
    // of 1000.
    MonitorCore other;
    other.RegisterLogController(&RecordingController::Entry, 1, &many);
    const unsigned long o = other.onCreateSession("x");
    EXPECT_EQ(MONITOR_RET_SUCCESS, other.onListICDRange(o, ranges));
    // The payload's arrays set the limit. Trusting the count would read far past their end.
    EXPECT_EQ(20u, ranges.size());
}

TEST_F(MonitorSubscriptionTest, IPPayloadFormatIsAModemSetting) {
    const unsigned long s = Create();
    EXPECT_EQ(MONITOR_RET_SUCCESS, core->onSetIPDataPayloadFormat(s, s, IP_DATA_PAYLOAD_FORMAT_DECRYPTED));
    EXPECT_EQ(MONITOR_RET_SUCCESS, core->onSetIPDataPayloadFormat(s, s, IP_DATA_PAYLOAD_FORMAT_ENCRYPTED));
    ScopedLogCapture capture;
    // An unknown format is logged and not sent, yet the request succeeds; the two commands counted
    // below come from the first two calls.
    EXPECT_EQ(MONITOR_RET_SUCCESS, core->onSetIPDataPayloadFormat(s, s, static_cast<IP_DATA_PAYLOAD_FORMAT>(3)));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor",
                                 "MonitorCore::onSetIPDataPayloadFormat, format (3) is not support."));
    const auto sent = controller.Take();
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ(MDM_LOG_CTRL_SET_IP_PAYLOAD_FORMAT, sent[0].cmd);
    // Decrypted goes out as 1 and encrypted as 0, one byte each, at once and without a running
    // sender.
    EXPECT_EQ(Bytes{1}, sent[0].payload);
    EXPECT_EQ(Bytes{0}, sent[1].payload);
}

}  // namespace
