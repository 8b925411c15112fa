// Command races held open on purpose: the log controller (or a client's own callback) keeps one request
// waiting inside its window while another request runs, and what the modem and the clients are left with
// is checked afterwards. A watchdog ends the process when a request hangs.
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "MonitorCoreFixture.h"
#include "support/ThreadWatch.h"

using namespace libmdmonitor;
using namespace monitor_test;
using mdmi_test::Watchdog;

namespace {

// How long a request that should wait behind the held one is given to overtake it.
constexpr int kOvertakeMs = 300;

using MonitorRaceTest = MonitorCoreTest;

// The last ICD filter the modem got for the ICD_RECORD / LTE pair.
const SentCommand* LastLteRecordFilter(const std::vector<SentCommand>& sent) {
    const SentCommand* last = nullptr;
    for (const SentCommand& c : sent)
        if (c.cmd == MDM_LOG_CTRL_SET_ICD_FILTER && c.payload[0] == 1 && c.payload[5] == 0x70) last = &c;
    return last;
}

// A's filter is built, then held on its way to the modem while B subscribes another ID of the same range.
// B's filter must not reach the modem first, or A's older one would clear B's ID there.
TEST_F(MonitorRaceTest, AnOlderICDFilterNeverOvertakesANewerOne) {
    Watchdog watchdog(std::chrono::seconds(30));
    const unsigned long running = Create(), a = Create(), b = Create();
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(running, running));
    ASSERT_EQ(MONITOR_RET_SUCCESS, Subscribe(a, TRAP_TYPE_ICD_RECORD, {0x7000}));
    controller.Take();

    controller.HoldNext(MDM_LOG_CTRL_SET_ICD_FILTER);
    std::thread first([&] { EXPECT_EQ(MONITOR_RET_SUCCESS, Subscribe(a, TRAP_TYPE_ICD_RECORD, {0x7010})); });
    ASSERT_TRUE(controller.WaitHeld());
    std::thread second([&] { EXPECT_EQ(MONITOR_RET_SUCCESS, Subscribe(b, TRAP_TYPE_ICD_RECORD, {0x7008})); });
    controller.WaitRecorded(MDM_LOG_CTRL_SET_ICD_FILTER, 1, kOvertakeMs);
    controller.Release();
    first.join();
    second.join();

    const auto sent = controller.Take();
    const SentCommand* last = LastLteRecordFilter(sent);
    ASSERT_NE(nullptr, last);
    // baseId 0x7000, maxId 0x7010: bit 0 of bytes 0, 1 and 2 for 0x7000, 0x7008 and 0x7010.
    EXPECT_EQ((Bytes{0x01, 0x01, 0x01}), last->pointedTo);
}

struct EnableDisableCase {
    const char* what;
    bool startRunning;                 // the session runs before the race
    MDM_LOG_CONTROL_CMD held;          // the first request waits at this command
    bool firstEnables;                 // the first request enables (else it disables)
};

// One request starts or stops the modem and is held there while the other changes the same session back.
// The modem must end up logging exactly when a sender runs.
TEST_F(MonitorRaceTest, StartAndStopFollowTheRunningSendersAsTheyFinallyStand) {
    const EnableDisableCase cases[] = {
        {"enable held at START, disable meanwhile", false, MDM_LOG_CTRL_START, true},
        {"disable held at OTA_OFF, enable meanwhile", true, MDM_LOG_CTRL_OTA_OFF, false},
    };
    for (const EnableDisableCase& c : cases) {
        SCOPED_TRACE(c.what);
        Watchdog watchdog(std::chrono::seconds(30));
        const unsigned long s = Create();
        if (c.startRunning) {
            ASSERT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(s, s));
        }
        controller.Take();

        auto enable = [&] { EXPECT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(s, s)); };
        auto disable = [&] { EXPECT_EQ(MONITOR_RET_SUCCESS, core->onDisableTrap(s, s)); };
        controller.HoldNext(c.held);
        std::thread first(c.firstEnables ? std::function<void()>(enable) : std::function<void()>(disable));
        ASSERT_TRUE(controller.WaitHeld());
        std::thread second(c.firstEnables ? std::function<void()>(disable) : std::function<void()>(enable));
        controller.WaitRecorded(c.firstEnables ? MDM_LOG_CTRL_STOP : MDM_LOG_CTRL_START, 1, kOvertakeMs);
        controller.Release();
        first.join();
        second.join();

        MDM_LOG_CONTROL_CMD lastStartStop = MDM_LOG_CTRL_STOP;
        for (MDM_LOG_CONTROL_CMD cmd : controller.TakeCommands())
            if (cmd == MDM_LOG_CTRL_START || cmd == MDM_LOG_CTRL_STOP) lastStartStop = cmd;
        const bool running = Enabled(s);
        EXPECT_EQ(!c.firstEnables, running);  // the second request came last
        EXPECT_EQ(running ? MDM_LOG_CTRL_START : MDM_LOG_CTRL_STOP, lastStartStop);
        ASSERT_EQ(MONITOR_RET_SUCCESS, core->onCloseSession(s, s));
    }
}

// Traps numbered 0..n-1 in EM frames; the payload's bytes 8..11 carry the number.
Bytes NumberedFrame(uint32_t n) {
    Bytes frame = PrimitiveFrame(kEmMsgWithEmId, 0, 16, 0);
    for (int i = 0; i < 4; ++i) frame[8 + i] = static_cast<uint8_t>(n >> (8 * i));
    return frame;
}

// Every numbered frame reached the client exactly once, in order.
void ExpectEachOnceInOrder(const std::vector<Bytes>& received, uint32_t first, uint32_t count) {
    ASSERT_EQ(count, received.size());
    for (uint32_t i = 0; i < count; ++i) EXPECT_EQ(McpTrapFrame(TRAP_TYPE_EM, NumberedFrame(first + i)), received[i]);
}

// A client whose callback disables and re-enables its own session, through the core, on the sender thread:
// the running thread carries on, alone, and nothing after the restart is lost or delivered twice.
TEST_F(MonitorRaceTest, SessionRestartedFromItsOwnDeliveryKeepsOneSenderThread) {
    Watchdog watchdog(std::chrono::seconds(60));
    const unsigned long s = Create();
    auto client = Bind(s, "self.restart");
    std::atomic<int> deliveries{0};
    std::promise<size_t> threadsAfterRestart;
    client->OnDelivery([&] {
        if (deliveries++ != 0) return;
        EXPECT_EQ(MONITOR_RET_SUCCESS, core->onDisableTrap(s, s));
        EXPECT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(s, s));
        threadsAfterRestart.set_value(mdmi_test::CountThreadsNamed("mdm_trap_sender"));
    });
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(s, s));
    ASSERT_TRUE(Feed(DHL_PRIMITIVE, NumberedFrame(0)));
    EXPECT_EQ(1u, threadsAfterRestart.get_future().get());
    EXPECT_TRUE(Enabled(s));

    constexpr uint32_t kTraps = 400;
    for (uint32_t n = 1; n <= kTraps; ++n) ASSERT_TRUE(Feed(DHL_PRIMITIVE, NumberedFrame(n)));
    auto received = client->WaitFrames(kTraps + 1);
    received.erase(received.begin());
    ExpectEachOnceInOrder(received, 1, kTraps);
    EXPECT_EQ(1u, mdmi_test::CountThreadsNamed("mdm_trap_sender"));

    // The session goes on like any other.
    EXPECT_EQ(MONITOR_RET_SUCCESS, core->onDisableTrap(s, s));
    EXPECT_EQ(0u, mdmi_test::CountThreadsNamedOnceSettled("mdm_trap_sender", 0));
    EXPECT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(s, s));
    EXPECT_EQ(MONITOR_RET_SUCCESS, core->onCloseSession(s, s));
}

// A callback disables its own session, then waits for another thread to enable it again before it calls
// the core once more. The enable must not wait for the delivering thread to end (which waits for the core).
TEST_F(MonitorRaceTest, SessionEnabledElsewhereWhileItsDeliveryStoppedItCarriesOn) {
    Watchdog watchdog(std::chrono::seconds(60));
    const unsigned long s = Create();
    auto client = Bind(s, "restarted.elsewhere");
    std::atomic<int> deliveries{0};
    std::promise<void> disabled;
    std::promise<void> enabledElsewhere;
    std::atomic<bool> callbackSawEnable{false};
    client->OnDelivery([&] {
        if (deliveries++ != 0) return;
        EXPECT_EQ(MONITOR_RET_SUCCESS, core->onDisableTrap(s, s));
        disabled.set_value();
        // A bounded wait, so that a core that waits for this thread gets it back instead of hanging.
        if (enabledElsewhere.get_future().wait_for(std::chrono::seconds(3)) != std::future_status::ready) return;
        MONITOR_SESSION_STATUS status;
        EXPECT_EQ(MONITOR_RET_SUCCESS, core->onGetSession(s, s, status));
        callbackSawEnable = status.enabled;
    });
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(s, s));
    ASSERT_TRUE(Feed(DHL_PRIMITIVE, NumberedFrame(0)));
    disabled.get_future().wait();
    EXPECT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(s, s));
    enabledElsewhere.set_value();
    ASSERT_EQ(1u, client->WaitFrames(1).size());

    constexpr uint32_t kTraps = 100;
    for (uint32_t n = 1; n <= kTraps; ++n) ASSERT_TRUE(Feed(DHL_PRIMITIVE, NumberedFrame(n)));
    auto received = client->WaitFrames(kTraps + 1);
    received.erase(received.begin());
    ExpectEachOnceInOrder(received, 1, kTraps);
    EXPECT_TRUE(callbackSawEnable.load());
    EXPECT_EQ(1u, mdmi_test::CountThreadsNamed("mdm_trap_sender"));
    EXPECT_EQ(MONITOR_RET_SUCCESS, core->onCloseSession(s, s));
}

}  // namespace
