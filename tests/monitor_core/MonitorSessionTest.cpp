// Sessions: creation with privilege levels, the doer checks on every handler, close, get and list, and
// the seven-day idle expiry under a clock the test controls.
#include <algorithm>
#include <cstdio>
#include <set>

#include "MonitorCoreFixture.h"
#include "mdmi_platform/log_capture.h"

using namespace libmdmonitor;
using namespace monitor_test;
using mdmi_platform::ScopedLogCapture;

namespace {

// Test time in whole seconds, moved by hand: a week is 604800 of these. It is shared by the whole
// file, so a test that moves it on leaves it there until the next SetUp.
int64_t g_now = 1700000000;
int64_t TestNow() { return g_now; }

class MonitorSessionTest : public MonitorCoreTest {
protected:
    void SetUp() override {
        // The clock goes back to its start and is installed before the base set-up runs, so
        // whatever that makes already reads test time and never the time an earlier test left
        // behind.
        g_now = 1700000000;
        SetMonitorTimeSource(TestNow);
        MonitorCoreTest::SetUp();
    }
    // The list comes back as the core filled it, unsorted here, so a comparison with a sorted
    // vector also checks that the core lists in ascending order. Pass another code to check a
    // refusal.
    std::vector<unsigned long> List(unsigned long doer, MONITOR_RETCODE expected = MONITOR_RET_SUCCESS) {
        std::vector<unsigned long> ids;
        EXPECT_EQ(expected, core->onListSession(doer, ids));
        return ids;
    }
};

TEST_F(MonitorSessionTest, IdsAreNonZeroDistinctAndLeaveTheTopBitClear) {
    std::set<unsigned long> ids;
    for (int i = 0; i < 200; ++i) {
        const unsigned long id = Create();
        // An unsigned long has 64 bits on this platform, so the shift leaves just the top one.
        EXPECT_EQ(0u, id >> 63);
        ids.insert(id);
    }
    // The set drops duplicates, so a single repeated ID in the 200 would make it smaller.
    EXPECT_EQ(200u, ids.size());
}

TEST_F(MonitorSessionTest, IdLogLinesShowTheFiveParts) {
    monitorDebugLevel = 3;
    ScopedLogCapture capture;
    const unsigned long id = Create();
    unsigned long parts = 0;
    for (const auto& r : capture.Take()) {
        unsigned long value = 0;
        int n = 0;
        // A result of 2 means both the part number and its value were read; lines with other text
        // give less and are passed over. The values are logged already shifted into place, so OR
        // alone puts the ID together again.
        if (std::sscanf(r.text.c_str(), "P%d = [%lu]", &n, &value) == 2) parts |= value;
        EXPECT_EQ(std::string::npos, r.text.find(kManagerCode));
    }
    EXPECT_EQ(id, parts);
    // Three bits from bit 60 and four groups of fifteen from bits 45, 30, 15 and 0 fill 63 bits,
    // which is why the top bit stays clear. The masks logged below are the same widths: 7 is three
    // bits, 32767 is fifteen.
    EXPECT_EQ(0u, id & ~((7ul << 60) | (0x7FFFul << 45) | (0x7FFFul << 30) | (0x7FFFul << 15) | 0x7FFFul));
    // The loop above took the captured lines, so a second session is needed to log them afresh.
    Create();
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_DEBUG, "libmdmonitor", "mask0 = [7], mask = [32767]"));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_DEBUG, "libmdmonitor", "Session constructor done!"));
}

TEST_F(MonitorSessionTest, ListingShowsOwnIdOrAllForManagers) {
    const unsigned long user = Create("someone");
    const unsigned long manager = Create(kManagerCode);
    // A different code that gives the same view of every session.
    const unsigned long manager2 = Create("vYhuWqpLsxZcBnJfgkE");
    const unsigned long other = Create();
    std::vector<unsigned long> all = {user, manager, manager2, other};
    // IDs do not rise with the order of creation, while the listing does rise by ID.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::vector<unsigned long>{user}, List(user));
    EXPECT_EQ(all, List(manager));
    EXPECT_EQ(all, List(manager2));
    EXPECT_EQ(std::vector<unsigned long>{}, List(12345, MONITOR_RET_DOER_NOT_EXIST));
}

TEST_F(MonitorSessionTest, CloseFollowsTheDoerChecks) {
    const unsigned long manager = Create(kManagerCode);
    const unsigned long a = Create();
    const unsigned long b = Create();
    ScopedLogCapture capture;
    // The refusal must come before any change: b is still found afterwards.
    EXPECT_EQ(MONITOR_RET_NO_PRIVILEGE, core->onCloseSession(a, b));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor",
                                 "Doer's session [" + std::to_string(a) +
                                     "] don't have managing privilege to control other session [" +
                                     std::to_string(b) + "]."));
    EXPECT_NE(nullptr, core->GetSession(b));
    // The doer is looked up before the target. The real session b does not help an unknown doer,
    // and the next line shows that a valid doer gets the error about the target instead.
    EXPECT_EQ(MONITOR_RET_DOER_NOT_EXIST, core->onCloseSession(777, b));
    EXPECT_EQ(MONITOR_RET_SESSION_NOT_EXIST, core->onCloseSession(manager, 777));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor", "Session [777] doesn't exist."));

    EXPECT_EQ(MONITOR_RET_SUCCESS, core->onCloseSession(0, a));  // its own doer: no privilege needed
    EXPECT_EQ(nullptr, core->GetSession(a));
    EXPECT_EQ(MONITOR_RET_SUCCESS, core->onCloseSession(manager, b));
    EXPECT_EQ(std::vector<unsigned long>{manager}, List(manager));
}

TEST_F(MonitorSessionTest, FreshSessionReportsNothingEnabled) {
    const unsigned long id = Create();
    MONITOR_SESSION_STATUS status;
    // Stale values go in first, so the checks below fail if the core leaves a field as the caller
    // passed it.
    status.enabled = true;
    status.serverName = "stale";
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onGetSession(0, id, status));
    EXPECT_FALSE(status.enabled);
    for (const auto& list : status.subscriptions) EXPECT_TRUE(list.empty());
    EXPECT_EQ("", status.serverName);

    // PSTIME takes no message IDs; the empty list is reported below as the single ID 0.
    Subscribe(id, TRAP_TYPE_PSTIME, {});
    // Subscribed in the reverse of the order expected below: the report does not follow the order
    // of the requests.
    Subscribe(id, TRAP_TYPE_EM, {kEmMsgWithEmId2, kEmMsgWithEmId});
    core->onSetTrapReceiver(id, id, "client.server");
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onGetSession(id, id, status));
    EXPECT_EQ((std::vector<unsigned long>{kEmMsgWithEmId, kEmMsgWithEmId2}), status.subscriptions[TRAP_TYPE_EM]);
    EXPECT_EQ(std::vector<unsigned long>{0}, status.subscriptions[TRAP_TYPE_PSTIME]);
    EXPECT_EQ("client.server", status.serverName);
}

// Each successful check of a doer restarts its seven days. The two sessions start together and
// part when one acts and the other's request fails.
TEST_F(MonitorSessionTest, IdleDoerExpiresAfterSevenDaysAndIsRemoved) {
    const unsigned long manager = Create(kManagerCode);
    const unsigned long user = Create();
    const long week = 604800;

    g_now += week;  // exactly seven days: still alive, and acting renews it
    EXPECT_EQ(MONITOR_RET_SUCCESS, core->onSetIPDataPayloadFormat(user, user, IP_DATA_PAYLOAD_FORMAT_DECRYPTED));
    // A failed check does not renew: the manager's request for a missing session leaves its time alone.
    EXPECT_EQ(MONITOR_RET_SESSION_NOT_EXIST, core->onCloseSession(manager, 42));

    // The manager has now been idle for 604801 seconds, one over the limit, and the user for one
    // second.
    g_now += 1;
    ScopedLogCapture capture;
    EXPECT_EQ(MONITOR_RET_DOER_EXPIRED, core->onCloseSession(manager, user));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor",
                                 "Doer's session [" + std::to_string(manager) + "] is expired."));
    EXPECT_EQ(nullptr, core->GetSession(manager));
    // The expired call itself removed the session, so the same doer is now unknown rather than
    // expired.
    EXPECT_EQ(MONITOR_RET_DOER_NOT_EXIST, core->onCloseSession(manager, user));
    EXPECT_EQ(std::vector<unsigned long>{user}, List(user));  // renewed a second ago, still there

    // The listing just above renewed the user, so a full week and one second more is needed to
    // expire it.
    g_now += week + 1;
    List(user, MONITOR_RET_DOER_EXPIRED);
    EXPECT_EQ(nullptr, core->GetSession(user));
}

// The table holds a bounded number of sessions; past it a new one is refused with the table's own message.
// A full table first lets go of the sessions idle for more than seven days, which could never act again.
TEST_F(MonitorSessionTest, SessionTableIsBoundedAndRefusesPastIt) {
    std::vector<unsigned long> ids;
    // The first session is a manager, as only a manager's listing shows how full the table is.
    for (size_t i = 0; i < MonitorCore::kMaxOpenSessions; ++i) ids.push_back(Create(i == 0 ? kManagerCode : "c"));
    ScopedLogCapture capture;
    EXPECT_EQ(0u, core->onCreateSession("one too many"));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor", "Out of empty slot for new session."));
    EXPECT_EQ(MonitorCore::kMaxOpenSessions, List(ids[0]).size());

    // Closing one session frees exactly one slot: the replacement takes it, and the next request
    // is refused again.
    EXPECT_EQ(MONITOR_RET_SUCCESS, core->onCloseSession(ids[1], ids[1]));
    const unsigned long replacement = Create();
    EXPECT_EQ(0u, core->onCreateSession("full again"));

    // A week and a second later only the replacement's creator acts again.
    g_now += 604800;
    // Listing counts as acting, so it renews the replacement. The vector is only reused to receive
    // the answer.
    EXPECT_EQ(MONITOR_RET_SUCCESS, core->onListSession(replacement, ids));
    g_now += 1;
    // The others have been idle for 604801 seconds and the replacement for one. Creating in the
    // full table drops the former, so two sessions remain.
    const unsigned long fresh = Create(kManagerCode);
    const std::vector<unsigned long> left = List(fresh);
    EXPECT_EQ((std::set<unsigned long>{replacement, fresh}), std::set<unsigned long>(left.begin(), left.end()));
}

TEST_F(MonitorSessionTest, DebugLevelNeedsAManager) {
    const unsigned long user = Create();
    const unsigned long manager = Create(kManagerCode);
    EXPECT_EQ(MONITOR_RET_NO_PRIVILEGE, core->onSetDebugLevel(user, 2));
    // A refused request must leave the level where the test found it.
    EXPECT_EQ(6, monitorDebugLevel);
    ScopedLogCapture capture;
    EXPECT_EQ(MONITOR_RET_SUCCESS, core->onSetDebugLevel(manager, 4));
    EXPECT_EQ(4, monitorDebugLevel);
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_INFO, "libmdmonitor", "Log level set to [4]"));
    EXPECT_EQ(MONITOR_RET_SUCCESS, core->onSetDebugLevel(manager, 6));
}

TEST_F(MonitorSessionTest, AuthorizationAsksTheClientTable) {
    EXPECT_TRUE(core->isAuthorized("com.korvane.fieldtest"));
    EXPECT_FALSE(core->isAuthorized("org.example.unknown"));
    // A missing name is answered with a refusal, like an unknown one.
    EXPECT_FALSE(core->isAuthorized(nullptr));
}

}  // namespace
