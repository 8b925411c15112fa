// Command threads against a busy receive thread while one client dies mid-stream: no race (this suite also
// runs under ThreadSanitizer), no deadlock (a watchdog ends the process), and the living clients keep
// receiving.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "MonitorCoreFixture.h"
#include "mdmi_platform/hidl_death.h"
#include "support/ThreadWatch.h"

using namespace libmdmonitor;
using namespace monitor_test;
using mdmi_test::Watchdog;

namespace {

template <typename Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

using MonitorConcurrencyTest = MonitorCoreTest;

TEST_F(MonitorConcurrencyTest, CommandsReceptionAndADyingClientDoNotInterfere) {
    Watchdog watchdog(std::chrono::seconds(60));
    const unsigned long manager = Create(kManagerCode);
    const unsigned long steady = Create();
    const unsigned long dying = Create();
    auto steadyClient = Bind(steady, "steady");
    auto dyingClient = Bind(dying, "dying", true);
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(manager, steady));
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(manager, dying));

    std::atomic<bool> stop{false};
    std::atomic<unsigned long> fed{0};
    std::thread receiver([&] {
        const Bytes time = TimeInfoFrame(9);
        const Bytes em = PrimitiveFrame(kEmMsgWithEmId, 0, 200, 0x3C);
        const Bytes icd = ICDFrame(0x01, 0x7005, 32);
        const Bytes ota = IndexTraceFrame(kOtaTraceId, kOtaGlobalId, Bytes(50, 0x42));
        while (!stop.load()) {
            Feed(DHL_TIME_INFO, time);
            Feed(DHL_PRIMITIVE, em);
            Feed(DHL_ICD_TUNNELING, icd, fed % 2 == 0);
            Feed(DHL_INDEX_TRACE, ota, true);
            ++fed;
        }
    });

    auto commands = [&](int seed) {
        for (int i = 0; i < 25; ++i) {
            const unsigned long s = core->onCreateSession(i % 5 == 0 ? kManagerCode : "worker");
            if (s == 0) continue;
            auto client = Bind(s, "worker." + std::to_string(seed) + "." + std::to_string(i), i % 2 == 0);
            unsigned long icdIds[] = {0x7005, static_cast<unsigned long>(0x9000 + i), 0x2301};
            core->onSubscribeMultiTrap(s, s, TRAP_TYPE_ICD_RECORD, icdIds, 3, i % 3 == 0);
            core->onSubscribeTrap(s, s, TRAP_TYPE_EM, kEmMsgWithEmId, false);
            core->onSubscribeTrap(s, s, TRAP_TYPE_OTA, kOtaGlobalId, false);
            core->onSubscribeTrap(s, s, TRAP_TYPE_PSTIME, 0, false);
            core->onEnableTrap(s, s);
            MONITOR_SESSION_STATUS status;
            core->onGetSession(s, s, status);
            std::vector<unsigned long> ids;
            core->onListSession(s, ids);
            std::vector<ICD_RANGE_INFO> ranges;
            core->onListICDRange(s, ranges);
            core->onUnsubscribeMultiTrap(s, s, TRAP_TYPE_ICD_RECORD, icdIds, 3, false);
            core->onUnsubscribeTrap(s, s, TRAP_TYPE_EM, kEmMsgWithEmId, false);
            if (i % 4 != 0) core->onDisableTrap(s, s);
            core->onCloseSession(i % 2 == 0 ? manager : 0, s);  // a running session closed as it is
        }
    };
    std::thread a(commands, 1), b(commands, 2), c(commands, 3);

    // The dying client goes away while frames flow to it.
    ASSERT_FALSE(dyingClient->WaitFrames(10).size() < 10);
    dyingClient->Die();
    mdmi_platform::KillHidlService(dyingClient);
    EXPECT_TRUE(WaitUntil([&] { return !Enabled(dying); }, std::chrono::seconds(10)));

    a.join();
    b.join();
    c.join();
    const size_t before = steadyClient->Count();
    EXPECT_TRUE(WaitUntil([&] { return steadyClient->Count() > before + 20; }, std::chrono::seconds(10)));
    stop = true;
    receiver.join();

    // The ended sender can be disabled, re-enabled and closed like any other.
    EXPECT_EQ(MONITOR_RET_SUCCESS, core->onDisableTrap(dying, dying));
    EXPECT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(dying, dying));
    EXPECT_EQ(MONITOR_RET_SUCCESS, core->onCloseSession(dying, dying));
    std::vector<unsigned long> left;
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onListSession(manager, left));
    EXPECT_EQ(2u, left.size());
    EXPECT_GT(fed.load(), 0u);
    mdmi_platform::FlushDeathNotifications();
}

}  // namespace
