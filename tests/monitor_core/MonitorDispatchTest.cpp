// The receive path end to end: clients bind their callbacks, subscribe and enable; frames fed live or
// replayed from a DHL file reach each client's callback as MCP trap messages, byte for byte.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "MonitorCoreFixture.h"
#include "libmdmonitor/transport/StopFlag.h"
#include "mdmi_platform/log_capture.h"

using namespace libmdmonitor;
using namespace monitor_test;
using mdmi_platform::ScopedLogCapture;

namespace {

// Drives frames through a core and compares what the recording clients get with the exact messages
// expected. A session is created, tied to a client through a server name and enabled; frames then
// enter through onRecvData or PlayDHLStream and reach the client from the session's sender, so the
// tests wait for a count before they compare. Fed live, a frame goes to enabled sessions whatever
// they subscribed; with the subscription check on, as in a replay, a session must have asked for
// it. To show that a frame was dropped, several tests send a good one behind it.
class RecordingDumper : public RawDataDumperVirtual {
public:
    void StartDump() override { ++starts; }
    void StopDump() override { ++stops; }
    // Null data with a length is only counted here, so that a test can feed several frame types
    // and check once at the end.
    void DumpData(const uint8_t* data, uint32_t length, const char* path) override {
        if (data == nullptr && length != 0) ++nullWithLength;
        if (data != nullptr) frames.emplace_back(data, data + length);
        lastPath = path;
    }
    int nullWithLength = 0;
    int starts = 0;
    int stops = 0;
    std::vector<Bytes> frames;
    std::string lastPath;
};

// Raises a stop flag once a time limit has passed, unless its scope ends first.
class StopAfter {
public:
    StopAfter(volatile bool* stop, std::chrono::seconds limit)
        : m_thread([this, stop, limit] {
              std::unique_lock<std::mutex> lock(m_mutex);
              // With a predicate, wait_for ignores spurious wake-ups and returns false only if
              // m_done is still unset when the limit runs out, so a scope that ends in time leaves
              // the flag alone.
              if (!m_cond.wait_for(lock, limit, [this] { return m_done; })) SetStopFlag(stop, true);
          }) {}
    // After the join the thread can no longer write through the stop pointer. The flag must
    // therefore be declared before the watchdog, so that it is destroyed after it.
    ~StopAfter() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_cond.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_done = false;
    // Declared last because it starts running during construction and uses the three members
    // above, which have to exist by then.
    std::thread m_thread;
};

using MonitorDispatchTest = MonitorCoreTest;

// Neither session subscribes to anything: a live feed without the subscription check reaches both
// because they are enabled.
TEST_F(MonitorDispatchTest, LiveStreamReachesEveryRunningClientWithTimeAheadOfTheNextFrame) {
    const unsigned long manager = Create(kManagerCode);
    const unsigned long user = Create();
    auto managerClient = Bind(manager, "manager.server", /*callbackFirst=*/true);
    auto userClient = Bind(user, "user.server");
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(manager, manager));
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(manager, user));  // a manager may enable another session

    const Bytes t1 = TimeInfoFrame(1000), t2 = TimeInfoFrame(2000);
    const Bytes p = PrimitiveFrame(kEmMsgWithEmId, 0, 100, 0x11);
    const Bytes q = PrimitiveFrame(999999, 5, 40, 0x22);  // a message the layout never names still goes out
    const Bytes ota = IndexTraceFrame(kOtaTraceId, kOtaGlobalId, {0xDE, 0xAD, 0xBE, 0xEF});
    EXPECT_TRUE(Feed(DHL_TIME_INFO, t1));
    EXPECT_TRUE(Feed(DHL_TIME_INFO, t2));  // only the latest is sent
    EXPECT_TRUE(Feed(DHL_PRIMITIVE, p));
    EXPECT_TRUE(Feed(DHL_PRIMITIVE, q));
    EXPECT_TRUE(Feed(DHL_INDEX_TRACE, ota));

    // A time frame is held until another frame goes out: t1 is replaced by t2 while it waits, and
    // t2 is sent just ahead of p. Five frames fed therefore give four received.
    const std::vector<Bytes> expected = {McpTrapFrame(TRAP_TYPE_PSTIME, t2), McpTrapFrame(TRAP_TYPE_EM, p),
                                         McpTrapFrame(TRAP_TYPE_EM, q), McpTrapFrame(TRAP_TYPE_OTA, ota)};
    EXPECT_EQ(expected, managerClient->WaitFrames(4));
    EXPECT_EQ(expected, userClient->WaitFrames(4));

    MONITOR_SESSION_STATUS status;
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onGetSession(manager, user, status));
    EXPECT_TRUE(status.enabled);
    EXPECT_EQ("user.server", status.serverName);
}

// A frame for a session whose sender has been idle a while reaches its client within the sender's wake-up
// bound: the receive path wakes the sleeping sender as soon as it lets go of the core's lock. The median of
// several tries keeps one preempted try on a busy machine from deciding.
TEST_F(MonitorDispatchTest, FrameForAnIdleSessionArrivesWithinTheWakeUpBound) {
    const unsigned long id = Create();
    auto client = Bind(id, "idle.server");
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(id, id));
    std::atomic<int64_t> arrived{0};
    std::atomic<size_t> arrivals{0};
    // The time is stored before the count goes up, so whoever sees the new count also reads the
    // time that belongs to it.
    client->OnDelivery([&] {
        arrived.store(std::chrono::steady_clock::now().time_since_epoch().count());
        arrivals.fetch_add(1);
    });
    const Bytes frame = PrimitiveFrame(kEmMsgWithEmId, 0, 100, 0x11);
    std::vector<long> micros;
    for (int i = 0; i < 15; ++i) {
        // The pause gives the sender time to run dry and go to sleep, the state this test measures
        // from.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const size_t before = arrivals.load();
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(Feed(DHL_PRIMITIVE, frame));
        ASSERT_EQ(client->WaitFrames(before + 1).size(), before + 1);
        while (arrivals.load() == before) std::this_thread::yield();  // the hook runs just after the frame
        const std::chrono::steady_clock::time_point at{std::chrono::steady_clock::duration(arrived.load())};
        micros.push_back(static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(at - start).count()));
        EXPECT_LT(micros.back(), 1000 * 1000) << "woken by the idle time-out, not by the frame";
    }
    std::sort(micros.begin(), micros.end());
    // Fifteen sorted values have their median at index 15 / 2 = 7, so up to seven slow tries
    // cannot push it over the bound.
    EXPECT_LE(micros[micros.size() / 2], TRAP_SENDER_WAKE_BOUND_US);
}

TEST_F(MonitorDispatchTest, FramesNobodyTakesAreStillHandledAndBadOnesAreNot) {
    EXPECT_TRUE(Feed(DHL_PRIMITIVE, PrimitiveFrame(kEmMsgWithEmId, 0, 20, 0)));  // no session runs
    const unsigned long s = Create();
    auto client = Bind(s, "s");
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(s, s));
    EXPECT_FALSE(Feed(3, PrimitiveFrame(kEmMsgWithEmId, 0, 20, 0)));
    EXPECT_FALSE(Feed(DHL_PRIMITIVE, {1, 2, 3}));                          // too short to parse
    EXPECT_FALSE(Feed(DHL_INDEX_TRACE, IndexTraceFrame(12345, 4100, {1})));  // unknown trace
    EXPECT_FALSE(core->onRecvData(DHL_PRIMITIVE, nullptr, 10, false));
    // The filler 0x77 tells this frame from the ones before. Had the frame fed before the session
    // existed, or one of the refused ones, been queued, it would stand ahead of this one and the
    // comparison would fail.
    const Bytes last = PrimitiveFrame(kEmMsgWithEmId, 0, 20, 0x77);
    EXPECT_TRUE(Feed(DHL_PRIMITIVE, last));
    EXPECT_EQ(std::vector<Bytes>{McpTrapFrame(TRAP_TYPE_EM, last)}, client->WaitFrames(1));
}

// Zero can stand for no delivery because the two kinds used in the cases are not zero: the log
// lines print a record as type 7 and an event as type 8.
struct ICDCase {
    const char* name;
    Bytes frame;
    int kind;  // record kind the client gets, 0 for nothing
};

TEST_F(MonitorDispatchTest, ICDFramesAreClassifiedFromTheirFirstByte) {
    const unsigned long s = Create();
    auto client = Bind(s, "icd");
    // The same ID is subscribed as record and as event, so a frame put in the wrong class would
    // still arrive and show up as the wrong kind.
    ASSERT_EQ(MONITOR_RET_SUCCESS, Subscribe(s, TRAP_TYPE_ICD_RECORD, {0x7001}));
    ASSERT_EQ(MONITOR_RET_SUCCESS, Subscribe(s, TRAP_TYPE_ICD_EVENT, {0x7001}));
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(s, s));
    // Byte 0: payload type in bits 0-3 (1 record, 0 event), header version in bits 4-7.
    Bytes recordWithV1Layout = ICDFrame(0x10, 0x7001, 4);
    recordWithV1Layout[0] = 0x31;  // a record reads its ID at offset 6, where this frame has its frame number
    // Splitting byte 0: 0x31 is payload type 1 with version 3, a record; 0x20 is type 0 with
    // version 2, an event; 0x02 is type 2, which is neither; 0x40 is an event of version 4, whose
    // ID cannot be read, so it matches no subscription here.
    const ICDCase cases[] = {
        {"event version 2", ICDFrame(0x20, 0x7001, 4), TRAP_TYPE_ICD_EVENT},
        {"event version 1", ICDFrame(0x10, 0x7001, 4), TRAP_TYPE_ICD_EVENT},
        {"record, version not looked at", ICDFrame(0x31, 0x7001, 4), TRAP_TYPE_ICD_RECORD},
        {"record with the ID elsewhere", recordWithV1Layout, 0},
        {"unknown payload type", ICDFrame(0x02, 0x7001, 4), 0},
        {"unknown event version", ICDFrame(0x40, 0x7001, 4), 0},
        {"too short for its ID", Bytes{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, 0},
        {"not subscribed", ICDFrame(0x01, 0x7002, 4), 0},
    };
    size_t received = 0;
    for (const ICDCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The result says that the frame was handled, not that somebody received it, so it is true
        // for the dropped cases too.
        EXPECT_TRUE(Feed(DHL_ICD_TUNNELING, c.frame, /*checkSubscription=*/true));
        // A marker frame behind it shows whether the case's frame came through.
        const Bytes marker = ICDFrame(0x01, 0x7001, 1);
        EXPECT_TRUE(Feed(DHL_ICD_TUNNELING, marker, true));
        // The first case starts at 0 and passes, so 2 frames are expected: its own at index 0 and
        // the marker at index 1. The fourth is dropped and adds the marker only, so 6 becomes 7.
        const size_t expectedCount = received + (c.kind != 0 ? 2 : 1);
        const auto frames = client->WaitFrames(expectedCount);
        ASSERT_EQ(expectedCount, frames.size());
        if (c.kind != 0) {
            EXPECT_EQ(McpTrapFrame(static_cast<TRAP_TYPE>(c.kind), c.frame), frames[received]);
        }
        EXPECT_EQ(McpTrapFrame(TRAP_TYPE_ICD_RECORD, marker), frames.back());
        received = expectedCount;
    }
}

TEST_F(MonitorDispatchTest, ReplayGivesEachSessionOnlyWhatItSubscribed) {
    const unsigned long emOnly = Create();
    const unsigned long withTime = Create();
    auto emClient = Bind(emOnly, "em.only");
    auto timeClient = Bind(withTime, "with.time", true);
    ASSERT_EQ(MONITOR_RET_SUCCESS, Subscribe(emOnly, TRAP_TYPE_EM, {kEmMsgWithEmId}));
    ASSERT_EQ(MONITOR_RET_SUCCESS, Subscribe(withTime, TRAP_TYPE_EM, {kEmMsgWithEmId2}));
    ASSERT_EQ(MONITOR_RET_SUCCESS, Subscribe(withTime, TRAP_TYPE_PSTIME, {}));
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(emOnly, emOnly));
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(withTime, withTime));

    const Bytes t = TimeInfoFrame(77);
    const Bytes p1 = PrimitiveFrame(kEmMsgWithEmId, 0, 64, 0x01);
    const Bytes p2 = PrimitiveFrame(kEmMsgWithEmId2, 0, 64, 0x02);
    Bytes file = {0x00, 0x13};  // garbage before the first sync word
    for (const Bytes& record : {DHLRecord(DHL_TIME_INFO, t), DHLRecord(DHL_PRIMITIVE, p1, 0x20),
                                DHLRecord(DHL_PRIMITIVE, p2)})
        file.insert(file.end(), record.begin(), record.end());
    const std::string path = WriteDeviceFile("/dhl/replay.dhl", file);

    // The replay rewinds without end; emptying the file ends it.
    std::thread player([&] { core->PlayDHLStream(path.c_str()); });
    // Each pass holds one frame for emOnly and two for withTime, so 2 and 4 frames take two passes
    // and prove the rewind.
    const auto emFrames = emClient->WaitFrames(2);
    const auto timeFrames = timeClient->WaitFrames(4);
    ASSERT_EQ(0, truncate(path.c_str(), 0));
    player.join();

    // Lower bounds, since the replay may deliver more before the file is emptied. These checks
    // stand behind the join because a failing ASSERT leaves the test at once, and destroying a
    // thread that is still joinable ends the program.
    ASSERT_GE(emFrames.size(), 2u);
    EXPECT_EQ(McpTrapFrame(TRAP_TYPE_EM, p1), emFrames[0]);
    EXPECT_EQ(McpTrapFrame(TRAP_TYPE_EM, p1), emFrames[1]);
    ASSERT_GE(timeFrames.size(), 4u);
    EXPECT_EQ(McpTrapFrame(TRAP_TYPE_PSTIME, t), timeFrames[0]);
    EXPECT_EQ(McpTrapFrame(TRAP_TYPE_EM, p2), timeFrames[1]);
    EXPECT_EQ(McpTrapFrame(TRAP_TYPE_PSTIME, t), timeFrames[2]);
    EXPECT_EQ(McpTrapFrame(TRAP_TYPE_EM, p2), timeFrames[3]);

    core->PlayDHLStream((SysRoot() + "/dhl/missing.dhl").c_str());  // plays nothing and returns
}

TEST_F(MonitorDispatchTest, FirstCallbackForAServerNameWins) {
    android::sp<RecordingClient> first = new RecordingClient();
    android::sp<RecordingClient> second = new RecordingClient();
    EXPECT_EQ(0u, core->onSetHIDLTrapCallback("shared", first));
    EXPECT_EQ(0u, core->onSetHIDLTrapCallback("shared", second));
    const unsigned long s = Create();
    // Both callbacks were set before a session named the server, so the core has kept the first of
    // them until this receiver name claims it.
    ASSERT_EQ(0u, core->onSetTrapReceiver(s, s, "shared"));
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(s, s));
    const Bytes frame = PrimitiveFrame(kEmMsgWithEmId, 0, 30, 0x5A);
    EXPECT_TRUE(Feed(DHL_PRIMITIVE, frame));
    EXPECT_EQ(std::vector<Bytes>{McpTrapFrame(TRAP_TYPE_EM, frame)}, first->WaitFrames(1));
    EXPECT_EQ(0u, second->Count());

    // The table entry was used up: a new session naming the server waits for a new callback.
    const unsigned long later = Create();
    ASSERT_EQ(0u, core->onSetTrapReceiver(later, later, "shared"));
    EXPECT_EQ(0u, core->onSetHIDLTrapCallback("shared", second));  // binds both sessions named "shared"
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(later, later));
    EXPECT_TRUE(Feed(DHL_PRIMITIVE, frame));
    // One frame fed gives two received: both sessions are enabled and both now deliver to the
    // second client.
    EXPECT_EQ(2u, second->WaitFrames(2).size());
}

TEST_F(MonitorDispatchTest, DumperFollowsTheTrapFlowAndSeesEveryFrame) {
    RecordingDumper dumper;
    core->RegisterRawDataDumper(&dumper);
    const unsigned long s = Create();
    // Starting and stopping the trap flow is what drives the dumper: enabling this session
    // accounts for the one StartDump, disabling it for the one StopDump.
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(s, s));
    const Bytes frame = TimeInfoFrame(5);
    EXPECT_TRUE(Feed(DHL_TIME_INFO, frame));
    // Refused for its type, yet dumped: the raw dump does not depend on the frame being accepted.
    EXPECT_FALSE(Feed(9, frame));
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onDisableTrap(s, s));
    // The dumper is local and the core lives until TearDown, so it has to be unregistered here.
    // The frame fed after that is missing from the list, which is why two copies are expected and
    // not three.
    core->RegisterRawDataDumper(nullptr);
    EXPECT_TRUE(Feed(DHL_TIME_INFO, frame));
    EXPECT_EQ(1, dumper.starts);
    EXPECT_EQ(1, dumper.stops);
    EXPECT_EQ((std::vector<Bytes>{frame, frame}), dumper.frames);
    EXPECT_EQ(SysRoot() + "/data/vendor/md_mon/MdmDump/Dispatcher_To_Core.bin", dumper.lastPath);
}

TEST_F(MonitorDispatchTest, DumperNeverGetsALengthWithoutData) {
    RecordingDumper dumper;
    core->RegisterRawDataDumper(&dumper);
    const uint8_t types[] = {DHL_PRIMITIVE, DHL_INDEX_TRACE, DHL_TIME_INFO, DHL_ICD_TUNNELING, 9};
    for (uint8_t type : types) core->onRecvData(type, nullptr, 10, false);
    core->RegisterRawDataDumper(nullptr);
    EXPECT_EQ(0, dumper.nullWithLength);
    EXPECT_TRUE(dumper.frames.empty());
}

struct TimeFrameCase {
    const char* name;
    Bytes timeFrame;
    const char* rtosTimeShown;  // in the next primitive's debug line
};

TEST_F(MonitorDispatchTest, TimeFrameShorterThanSixBytesKeepsTheTimeButIsStillSent) {
    const unsigned long s = Create();
    auto client = Bind(s, "time");
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(s, s));
    // The order of the cases matters: the two short frames must leave the 4242 of the first in
    // place. In the last, bytes 2 to 5 read as a little-endian number give 0x10 = 16, which is why
    // six bytes are the least that can change the time.
    const TimeFrameCase cases[] = {
        {"full time frame", TimeInfoFrame(4242), "4242"},
        {"five bytes", {0x09, 0x08, 0x07, 0x06, 0x05}, "4242"},
        {"one byte", {0x01}, "4242"},
        {"six bytes", {0x00, 0x00, 0x10, 0x00, 0x00, 0x00}, "16"},
    };
    size_t received = 0;
    for (const TimeFrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Feed(DHL_TIME_INFO, c.timeFrame));
        // The running count doubles as filler, 0, 2, 4 and 6, so a primitive left over from an
        // earlier round cannot pass for this one.
        const Bytes p = PrimitiveFrame(kEmMsgWithEmId, 0, 24, static_cast<uint8_t>(received));
        monitorDebugLevel = 3;
        ScopedLogCapture capture;
        EXPECT_TRUE(Feed(DHL_PRIMITIVE, p));
        monitorDebugLevel = 6;
        bool shown = false;
        for (const auto& r : capture.Take())
            shown |= r.text.find(std::string("RTOSTime: [") + c.rtosTimeShown + "] len: [24]") != std::string::npos;
        EXPECT_TRUE(shown);
        // A round adds the time frame and the primitive, in that order, so after the second round
        // received is 4 and the round's frames are at indexes 2 and 3.
        received += 2;
        const auto frames = client->WaitFrames(received);
        ASSERT_EQ(received, frames.size());
        EXPECT_EQ(McpTrapFrame(TRAP_TYPE_PSTIME, c.timeFrame), frames[received - 2]);
        EXPECT_EQ(McpTrapFrame(TRAP_TYPE_EM, p), frames[received - 1]);
    }
}

TEST_F(MonitorDispatchTest, LiveICDFrameOfNoTrapTypeReachesNobody) {
    const unsigned long s = Create();
    auto client = Bind(s, "live.icd");
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(s, s));
    // The low nibbles are 2, 15 and 3, neither record nor event. The last has a known version, 2,
    // which does not save it.
    const Bytes unknownType[] = {ICDFrame(0x02, 0x7001, 4), ICDFrame(0x0F, 0x7001, 4), ICDFrame(0x23, 0x7001, 0)};
    ScopedLogCapture capture;
    for (const Bytes& frame : unknownType) EXPECT_TRUE(Feed(DHL_ICD_TUNNELING, frame));
    // An event of an unknown version still goes out live, with ID 0.
    const Bytes unknownVersion = ICDFrame(0x40, 0x7001, 4);
    EXPECT_TRUE(Feed(DHL_ICD_TUNNELING, unknownVersion));
    EXPECT_EQ(std::vector<Bytes>{McpTrapFrame(TRAP_TYPE_ICD_EVENT, unknownVersion)}, client->WaitFrames(1));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor", "MonitorCore:: unknown ICD payload type(2)"));
    for (const auto& r : capture.Take()) EXPECT_EQ(std::string::npos, r.text.find("TRAP_TYPE error")) << r.text;
}

// A callback without a server name belongs to no client: it is not kept, so that neither a session that never
// named its receiver nor one that names an empty or null receiver later ever gets it.
TEST_F(MonitorDispatchTest, CallbackWithoutAServerNameBindsNoSessionEver) {
    const unsigned long unnamed = Create();  // never names its receiver
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(unnamed, unnamed));
    const unsigned long named = Create();
    // This session is the control: its frame shows that the core was delivering, so the strangers'
    // silence means something.
    auto namedClient = Bind(named, "named");
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(named, named));

    const char* const emptyNames[] = {nullptr, ""};
    std::vector<android::sp<RecordingClient>> strangers;
    for (const char* name : emptyNames) {
        SCOPED_TRACE(name == nullptr ? "null" : "empty");
        strangers.push_back(new RecordingClient());
        // At 3 debug lines are written, so the missing line about adding the call back means that
        // it was not added, rather than that it was not logged.
        monitorDebugLevel = 3;
        ScopedLogCapture capture;
        EXPECT_EQ(0u, core->onSetHIDLTrapCallback(name, strangers.back()));
        monitorDebugLevel = 6;
        EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor",
                                     "MonitorCore::onSetHIDLTrapCallback, no server name: call back not kept."));
        EXPECT_FALSE(capture.Contains(
            ANDROID_LOG_DEBUG, "libmdmonitor",
            "MonitorCore::onSetHIDLTrapCallback. Not found, Add call back to m_unmappingCallBackTable."));
    }
    // Sessions that name an empty or a null receiver afterwards.
    for (const char* name : emptyNames) {
        const unsigned long late = Create();
        EXPECT_EQ(0u, core->onSetTrapReceiver(late, late, name));
        ASSERT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(late, late));
    }
    const Bytes frame = PrimitiveFrame(kEmMsgWithEmId, 0, 30, 0x3C);
    EXPECT_TRUE(Feed(DHL_PRIMITIVE, frame));
    EXPECT_EQ(std::vector<Bytes>{McpTrapFrame(TRAP_TYPE_EM, frame)}, namedClient->WaitFrames(1));
    for (const auto& stranger : strangers) EXPECT_EQ(0u, stranger->WaitFrames(1, 200).size());
}

// The sender keeps 127 characters of a server name. A longer name is refused whichever comes first, the
// receiver name or the callback, so that the two orders agree; a name that fits binds in both.
TEST_F(MonitorDispatchTest, ServerNameLongerThanWhatIsKeptIsRefusedInEitherOrder) {
    struct Case {
        size_t length;
        bool binds;
    };
    const Case cases[] = {{127, true}, {128, false}, {200, false}};
    const Bytes frame = PrimitiveFrame(kEmMsgWithEmId, 0, 30, 0x4D);
    for (const Case& c : cases) {
        for (const bool callbackFirst : {true, false}) {
            // The leading letter keeps the names of the two orders apart, so a callback or
            // receiver left from one round cannot bind in the next. The total stays at c.length: 1
            // + (127 - 1) = 127.
            const std::string name = std::string(callbackFirst ? "c" : "r") + std::string(c.length - 1, 'x');
            SCOPED_TRACE(std::to_string(c.length) + (callbackFirst ? " callback first" : " receiver first"));
            const unsigned long s = Create();
            android::sp<RecordingClient> client = new RecordingClient();
            ScopedLogCapture capture;
            if (callbackFirst) {
                EXPECT_EQ(0u, core->onSetHIDLTrapCallback(name.c_str(), client));
            }
            // Both calls return 0 even when they refuse the name, so the refusal has to be read
            // from the log and from the status below.
            EXPECT_EQ(0u, core->onSetTrapReceiver(s, s, name.c_str()));
            if (!callbackFirst) {
                EXPECT_EQ(0u, core->onSetHIDLTrapCallback(name.c_str(), client));
            }
            const std::string refusal = "server name of " + std::to_string(c.length) + " characters is longer than 127.";
            EXPECT_EQ(!c.binds, capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor",
                                                 "MonitorCore::onSetTrapReceiver, " + refusal));
            EXPECT_EQ(!c.binds, capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor",
                                                 "MonitorCore::onSetHIDLTrapCallback, " + refusal));
            ASSERT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(s, s));
            EXPECT_TRUE(Feed(DHL_PRIMITIVE, frame));
            EXPECT_EQ(c.binds ? 1u : 0u, client->WaitFrames(1, c.binds ? 3000 : 200).size());
            MONITOR_SESSION_STATUS status;
            ASSERT_EQ(MONITOR_RET_SUCCESS, core->onGetSession(s, s, status));
            EXPECT_EQ(c.binds ? name : "", status.serverName);
            // Six rounds share one core, so each closes its session; otherwise earlier sessions
            // would run on beside the next.
            ASSERT_EQ(MONITOR_RET_SUCCESS, core->onCloseSession(s, s));
        }
    }
}

// A null receiver name names nothing: the sender refuses it and keeps the receiver it has.
TEST_F(MonitorDispatchTest, NullReceiverNameLeavesAWorkingReceiverInPlace) {
    const unsigned long s = Create();
    auto client = Bind(s, "kept");
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(s, s));
    ScopedLogCapture capture;
    EXPECT_EQ(0u, core->onSetTrapReceiver(s, s, nullptr));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor", "Server name is NULL"));
    const Bytes frame = PrimitiveFrame(kEmMsgWithEmId, 0, 30, 0x6E);
    EXPECT_TRUE(Feed(DHL_PRIMITIVE, frame));
    EXPECT_EQ(std::vector<Bytes>{McpTrapFrame(TRAP_TYPE_EM, frame)}, client->WaitFrames(1));
    MONITOR_SESSION_STATUS status;
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onGetSession(s, s, status));
    EXPECT_EQ("kept", status.serverName);
}

TEST_F(MonitorDispatchTest, ReplayEndsByItselfOrWhenStopped) {
    // A file without a complete frame: the endless replay ends after one pass. The watchdog's flag would
    // end a replay that does not.
    const std::string garbage = WriteDeviceFile("/dhl/garbage.dhl", Bytes(1000, 0x5A));
    {
        volatile bool stop = false;
        // If the replay failed to end by itself, the flag would stop it after 10 seconds and the
        // 5-second check would then fail, so the test reports an error instead of hanging.
        StopAfter watchdog(&stop, std::chrono::seconds(10));
        const auto start = std::chrono::steady_clock::now();
        core->PlayDHLStream(garbage.c_str(), &stop);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }

    // A file of frames replays until the flag is raised.
    const unsigned long s = Create();
    auto client = Bind(s, "replay.stop");
    ASSERT_EQ(MONITOR_RET_SUCCESS, Subscribe(s, TRAP_TYPE_EM, {kEmMsgWithEmId}));
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(s, s));
    const Bytes frame = PrimitiveFrame(kEmMsgWithEmId, 0, 16, 1);
    const std::string frames = WriteDeviceFile("/dhl/frames.dhl", DHLRecord(DHL_PRIMITIVE, frame));
    volatile bool stopReplay = false;
    std::thread player([&] { core->PlayDHLStream(frames.c_str(), &stopReplay); });
    // The file has one frame, so the third to arrive comes from the third pass.
    const auto received = client->WaitFrames(3);
    SetStopFlag(&stopReplay, true);
    player.join();
    ASSERT_GE(received.size(), 3u);
    EXPECT_EQ(McpTrapFrame(TRAP_TYPE_EM, frame), received[2]);
}

TEST_F(MonitorDispatchTest, DigestLineIsWrittenOnlyAtDebugLevel) {
    const char text[] = "The quick brown fox jumps over the lazy dog";
    // strlen leaves out the terminating zero, so the frame has 43 bytes: the length shown in the
    // line, and the input of the well-known MD5 value expected below.
    const Bytes frame(text, text + std::strlen(text));
    // Sets the time that the line prints: 0x01020304 is 16909060 in decimal.
    EXPECT_TRUE(Feed(DHL_TIME_INFO, TimeInfoFrame(0x01020304)));
    {
        ScopedLogCapture capture;
        EXPECT_TRUE(Feed(DHL_PRIMITIVE, frame));
        for (const auto& r : capture.Take()) EXPECT_EQ(std::string::npos, r.text.find("(Perf)")) << r.text;
    }
    monitorDebugLevel = 3;
    ScopedLogCapture capture;
    EXPECT_TRUE(Feed(DHL_PRIMITIVE, frame));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_DEBUG, "libmdmonitor",
                                 "(Perf)onRecvData Begin: dhlFrameType: [0], RTOSTime: [16909060] len: [43], MD5: "
                                 "[9e107d9d372bb6826bd81d3542a419d6]"));
}

}  // namespace
