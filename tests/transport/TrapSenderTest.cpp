// The trap sender: subscriptions, transmitter setup, its thread's life, and delivery under load with exact
// discard accounting, through a client callback and over a real abstract socket.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <thread>

#include "TestClient.h"
#include "TransportTestSupport.h"
#include "libmdmonitor/transport/TrapSender.h"
#include "mdmi_platform/hidl_death.h"
#include "support/ThreadWatch.h"

using namespace libmdmonitor;
using namespace transport_test;
using android::sp;

namespace {

using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point t) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// Unwraps the frames a client received into trap records.
std::vector<Record> Records(const std::vector<Bytes>& frames) {
    std::vector<Record> out;
    for (const Bytes& f : frames) {
        std::vector<Bytes> raws;
        size_t used = 0;
        EXPECT_TRUE(SplitTrapFrames(f, raws, &used));
        EXPECT_EQ(used, f.size()) << "a callback frame holds exactly one message";
        for (const Bytes& raw : raws) {
            Record r;
            EXPECT_TRUE(ParseRecord(raw, r));
            out.push_back(r);
        }
    }
    return out;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

Bytes SequencedPayload(uint32_t seq, size_t size) {
    Bytes b(size, static_cast<uint8_t>(seq));
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(seq >> (8 * i));
    return b;
}

// Runs f on a thread of its own and fails when it does not finish in time. A sender whose thread hangs
// cannot be cleaned up, so the test program ends there instead of hanging with it.
void RunBounded(int timeoutMs, const char* what, const std::function<void()>& f) {
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> done = finished->get_future();
    std::thread worker([&f, finished] {
        f();
        finished->set_value();
    });
    if (done.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready) {
        std::fprintf(stderr, "FAILED: %s did not finish within %d ms\n", what, timeoutMs);
        std::fflush(stderr);
        std::_Exit(1);
    }
    worker.join();
}

size_t CountText(const std::vector<mdmi_platform::LogRecord>& logs, const std::string& text) {
    return CountLogs(logs, ANDROID_LOG_DEBUG, text);
}

TEST(TrapSenderSubscriptionTest, SubscribeListAndMatchFrames) {
    TrapSender sender;
    mdmi_platform::ScopedLogCapture capture;
    EXPECT_TRUE(sender.Subscribe(TRAP_TYPE_EM, 30));
    EXPECT_TRUE(sender.Subscribe(TRAP_TYPE_EM, 10));
    EXPECT_TRUE(sender.Subscribe(TRAP_TYPE_EM, 10));
    EXPECT_TRUE(sender.Subscribe(TRAP_TYPE_OTA, 7));
    EXPECT_TRUE(sender.Subscribe(TRAP_TYPE_PSTIME, 0));
    EXPECT_TRUE(sender.Subscribe(TRAP_TYPE_ICD_RECORD, 0x1234));
    EXPECT_TRUE(sender.Subscribe(TRAP_TYPE_ICD_EVENT, 0x55));
    EXPECT_TRUE(sender.Subscribe(TRAP_TYPE_VOLTE, 1));
    EXPECT_TRUE(sender.Subscribe(TRAP_TYPE_IP, 1));
    EXPECT_FALSE(sender.Subscribe(static_cast<TRAP_TYPE>(9), 1));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor", "TRAP_TYPE Subscribe error"));
    EXPECT_FALSE(sender.Unsubscribe(TRAP_TYPE_NONE, 1));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor", "TRAP_TYPE error"));
    EXPECT_TRUE(sender.Unsubscribe(TRAP_TYPE_EM, 999));

    std::vector<uint64_t> list = {99};
    sender.GetSubscriptionList(TRAP_TYPE_EM, list);
    EXPECT_EQ(list, std::vector<uint64_t>({10, 30}));
    sender.GetSubscriptionList(static_cast<TRAP_TYPE>(9), list);
    EXPECT_EQ(list, std::vector<uint64_t>({10, 30}));  // unchanged

    struct Case {
        TRAP_TYPE type;
        uint64_t msgID, otaGlobalID;
        bool subscribed;
    };
    const Case cases[] = {
        {TRAP_TYPE_EM, 10, 0, true},          {TRAP_TYPE_EM, 11, 10, false},
        {TRAP_TYPE_OTA, 7, 0, false},         {TRAP_TYPE_OTA, 0, 7, true},
        {TRAP_TYPE_PSTIME, 123, 456, true},   {TRAP_TYPE_ICD_RECORD, 0x1234, 0, true},
        {TRAP_TYPE_ICD_RECORD, 0x55, 0, false}, {TRAP_TYPE_ICD_EVENT, 0x55, 0, true},
        {TRAP_TYPE_VOLTE, 1, 1, false},       {TRAP_TYPE_IP, 1, 1, false},
        {TRAP_TYPE_NONE, 10, 7, false},
    };
    for (const Case& c : cases) {
        FRAME_INFO info{};
        info.trapType = c.type;
        info.msgID = c.msgID;
        info.otaGlobalID = c.otaGlobalID;
        EXPECT_EQ(sender.IsSubscribed(info), c.subscribed) << "type " << c.type << " msg " << c.msgID;
    }
    EXPECT_TRUE(sender.Unsubscribe(TRAP_TYPE_PSTIME, 0));
    FRAME_INFO time{};
    time.trapType = TRAP_TYPE_PSTIME;
    EXPECT_FALSE(sender.IsSubscribed(time));
}

TEST(TrapSenderSetupTest, TransmitterKindsAndServerName) {
    TrapSender sender;
    mdmi_platform::ScopedLogCapture capture;
    EXPECT_FALSE(sender.SetupTx(TRANSMITTER_TYPE_HIDL_CALLBACK, nullptr, nullptr));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor", "Server name is NULL"));
    // A receiver named before its callback arrived: the name is recorded, no transmitter yet.
    EXPECT_FALSE(sender.SetupTx(TRANSMITTER_TYPE_HIDL_CALLBACK, "client.a", nullptr));
    EXPECT_STREQ(sender.m_serverName, "client.a");
    sp<TestClient> client = new TestClient;
    EXPECT_TRUE(sender.SetupTx(TRANSMITTER_TYPE_HIDL_CALLBACK, "client.b", client));
    EXPECT_STREQ(sender.GetServerName(), "client.b");
    EXPECT_FALSE(sender.SetupTx(static_cast<TRANSMITTER_TYPE>(1), "other", client));
    EXPECT_STREQ(sender.m_serverName, "client.b");
    const std::string name = UniqueName("setup");
    EXPECT_TRUE(sender.SetupTx(TRANSMITTER_TYPE_SOCKET, name.c_str(), nullptr));  // nobody listens yet
    EXPECT_EQ(sender.m_serverName, name);
}

class TrapSenderTest : public testing::Test {
protected:
    void SetUp() override {
        m_client = new TestClient;
        ASSERT_TRUE(m_sender.SetupTx(TRANSMITTER_TYPE_HIDL_CALLBACK, "client", m_client));
    }
    void CheckIn(TRAP_TYPE type, const Bytes& payload) { m_sender.CheckInTrap(type, payload.data(), payload.size()); }

    TrapSender m_sender;
    sp<TestClient> m_client;
};

TEST_F(TrapSenderTest, BackToBackTrapsArriveAsSeparateMessages) {
    ASSERT_TRUE(m_sender.StartTx());
    EXPECT_TRUE(m_sender.IsRunning());
    EXPECT_TRUE(m_sender.StartTx());  // already running
    const Bytes em(100, 0xE3), ota = {1, 2, 3};
    CheckIn(TRAP_TYPE_EM, em);
    CheckIn(TRAP_TYPE_OTA, ota);
    const auto frames = m_client->WaitFrames(2);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], TrapFrame(TrapRecord(0x03, em)));
    EXPECT_EQ(frames[1], TrapFrame({0x02, 0x03, 0x00, 0x00, 0x00, 1, 2, 3}));
    m_sender.StopTx();
    EXPECT_FALSE(m_sender.IsRunning());
}

// Traps that cannot be queued are counted per type and reported in the next record that is queued.
TEST_F(TrapSenderTest, RejectedTrapsAreCountedAndReported) {
    VerboseMonitorLog verbose;
    ASSERT_TRUE(m_sender.StartTx());
    mdmi_platform::ScopedLogCapture capture;
    const Bytes tooBig(65537, 1), small = {7};
    CheckIn(TRAP_TYPE_ICD_EVENT, tooBig);
    CheckIn(static_cast<TRAP_TYPE>(1), small);
    CheckIn(static_cast<TRAP_TYPE>(1), small);
    CheckIn(TRAP_TYPE_NONE, small);
    CheckIn(static_cast<TRAP_TYPE>(9), small);
    m_sender.CheckInTrap(TRAP_TYPE_EM, nullptr, 5);
    CheckIn(TRAP_TYPE_EM, {});
    const auto logs = capture.Take();
    EXPECT_EQ(CountLogs(logs, ANDROID_LOG_ERROR, "Invalid trap type: [1]"), 2u);
    EXPECT_EQ(CountLogs(logs, ANDROID_LOG_ERROR, "TRAP_TYPE error"), 2u);
    EXPECT_EQ(CountLogs(logs, ANDROID_LOG_ERROR, "data is NULL or len = 0"), 2u);
    EXPECT_EQ(CountLogs(logs, ANDROID_LOG_ERROR, "Failed to CheckIn trap into buffer. [0] bytes."), 3u);

    CheckIn(TRAP_TYPE_PSTIME, {0xAA});
    CheckIn(TRAP_TYPE_PSTIME, {0xBB});
    const auto frames = m_client->WaitFrames(2);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], TrapFrame({0x05, 0x01, 0, 0, 0, 0xAA, 0x01, 0x02, 0, 0, 0, 0x01, 0x02, 0, 0, 0, 0x08, 0x01,
                                    0, 0, 0}));
    EXPECT_EQ(frames[1], TrapFrame({0x05, 0x01, 0, 0, 0, 0xBB}));  // counts restarted at zero
}

TEST_F(TrapSenderTest, StoppedSenderCountsEverythingAsDiscardedAndStartForgetsIt) {
    CheckIn(TRAP_TYPE_EM, {1});
    ASSERT_TRUE(m_sender.StartTx());
    CheckIn(TRAP_TYPE_EM, {2});
    const auto frames = m_client->WaitFrames(1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], TrapFrame({0x03, 0x01, 0, 0, 0, 2}));
}

// The sender logs a checkout before it looks for a transmitter, so the checkout of a record does not say
// that the record was dropped; the checkout of the next one does. That next record may still meet the
// transmitter installed after it, and then reaches the client ahead of the last one.
TEST_F(TrapSenderTest, WithoutTransmitterRecordsAreTakenAndDropped) {
    TrapSender sender;
    VerboseMonitorLog verbose;
    mdmi_platform::ScopedLogCapture capture;
    ASSERT_TRUE(sender.StartTx());
    sender.CheckInTrap(TRAP_TYPE_EM, Bytes{1, 2}.data(), 2);
    sender.CheckInTrap(TRAP_TYPE_EM, Bytes{4, 5, 6}.data(), 3);
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& r : capture.Peek())
            if (r.text == "CheckOut buffer [8] bytes.") return true;
        return false;
    }));
    EXPECT_EQ(CountText(capture.Peek(), "CheckOut buffer [7] bytes."), 1u);
    ASSERT_TRUE(sender.SetupTx(TRANSMITTER_TYPE_HIDL_CALLBACK, "late", m_client));
    sender.CheckInTrap(TRAP_TYPE_EM, Bytes{3}.data(), 1);
    // The last record arrives last: whatever came before it has come.
    const Bytes last = TrapFrame({0x03, 0x01, 0, 0, 0, 3});
    std::vector<Bytes> frames;
    ASSERT_TRUE(WaitUntil([&] {
        frames = m_client->WaitFrames(0, 0);
        return !frames.empty() && frames.back() == last;
    })) << "the record checked in after the transmitter did not arrive";
    ASSERT_LE(frames.size(), 2u);
    if (frames.size() == 2) {
        EXPECT_EQ(frames[0], TrapFrame({0x03, 0x01, 0, 0, 0, 4, 5, 6}));
    }
    EXPECT_EQ(frames.back(), last);
}

// A trap that does not fit the ring is dropped and counted; the next record that fits carries the counts,
// and the counts start again from zero.
TEST_F(TrapSenderTest, FullRingDiscardsAndTheNextRecordCarriesTheCounts) {
    VerboseMonitorLog verbose;
    ASSERT_TRUE(m_sender.StartTx());
    m_client->CloseGate();
    const Bytes big(60000, 0x42);
    CheckIn(TRAP_TYPE_EM, big);
    ASSERT_TRUE(m_client->WaitEntered(1));  // out of the ring, held at the client
    mdmi_platform::ScopedLogCapture capture;
    // 34 records of 60005 bytes fit the 2097151 bytes the ring holds; a 35th does not.
    for (int i = 0; i < 34; ++i) CheckIn(TRAP_TYPE_EM, big);
    EXPECT_EQ(CountText(capture.Peek(), "One trap is discarded. type = [3]"), 0u);
    CheckIn(TRAP_TYPE_OTA, big);
    CheckIn(TRAP_TYPE_EM, big);
    CheckIn(TRAP_TYPE_EM, big);
    auto logs = capture.Take();
    EXPECT_EQ(CountText(logs, "One trap is discarded. type = [2]"), 1u);
    EXPECT_EQ(CountText(logs, "One trap is discarded. type = [3]"), 2u);
    EXPECT_EQ(CountText(logs, "Reset discard info."), 0u);

    m_client->OpenGate();
    ASSERT_EQ(m_client->WaitFrames(35).size(), 35u);
    CheckIn(TRAP_TYPE_PSTIME, {0xCC});
    CheckIn(TRAP_TYPE_PSTIME, {0xDD});
    const auto frames = m_client->WaitFrames(37);
    ASSERT_EQ(frames.size(), 37u);
    EXPECT_EQ(frames[35], TrapFrame({0x05, 0x01, 0, 0, 0, 0xCC, 0x01, 0x02, 0, 0, 0, 0x02, 0x01, 0, 0, 0, 0x03, 0x02,
                                     0, 0, 0}));
    EXPECT_EQ(frames[36], TrapFrame({0x05, 0x01, 0, 0, 0, 0xDD}));
    logs = capture.Take();
    EXPECT_EQ(CountText(logs, "Reset discard info."), 1u);
    EXPECT_EQ(CountText(logs, "One trap is discarded. type = [5]"), 0u);
}

// A client whose delivery stops its own session calls StopTx on the sender thread: the thread ends after that
// delivery, and the sender can be started again, stopped, or destroyed afterwards without hanging.
TEST(TrapSenderSelfStopTest, StopFromWithinADeliveryEndsTheThread) {
    for (const bool restart : {true, false}) {
        SCOPED_TRACE(restart ? "then restarted" : "then destroyed");
        VerboseMonitorLog verbose;
        mdmi_platform::ScopedLogCapture capture;
        sp<TestClient> client = new TestClient;
        auto sender = std::make_unique<TrapSender>();
        ASSERT_TRUE(sender->SetupTx(TRANSMITTER_TYPE_HIDL_CALLBACK, "self", client));
        std::atomic<int> deliveries{0};
        TrapSender* raw = sender.get();
        client->OnDelivery([&deliveries, raw] {
            if (deliveries++ == 0) raw->StopTx();
        });
        ASSERT_TRUE(sender->StartTx());
        sender->CheckInTrap(TRAP_TYPE_EM, Bytes{1}.data(), 1);
        ASSERT_EQ(client->WaitFrames(1).size(), 1u);
        ASSERT_TRUE(WaitUntil([&] { return !sender->IsRunning(); }));
        ASSERT_TRUE(WaitUntil([&] { return capture.Contains(ANDROID_LOG_DEBUG, "libmdmonitor", "TrapSender::StopTx done!"); }));
        EXPECT_TRUE(capture.Contains(ANDROID_LOG_DEBUG, "libmdmonitor", "Thread is cancelled."));
        if (restart) {
            RunBounded(3000, "StartTx after a stop from the sender thread", [&] {
                EXPECT_TRUE(sender->StartTx());
                sender->CheckInTrap(TRAP_TYPE_EM, Bytes{2}.data(), 1);
                const auto frames = client->WaitFrames(2);
                ASSERT_EQ(frames.size(), 2u);
                EXPECT_EQ(frames[1], TrapFrame({0x03, 0x01, 0, 0, 0, 2}));
                sender->StopTx();
                EXPECT_FALSE(sender->IsRunning());
            });
        }
        RunBounded(3000, "destroying the sender", [&] { sender.reset(); });
        EXPECT_TRUE(capture.Contains(ANDROID_LOG_DEBUG, "libmdmonitor", "TrapSender destructor done!"));
    }
}

// A client whose delivery stops and starts its own sender (StopTx then StartTx on the sender thread): the
// running thread carries on alone, with the stop undone, and every trap checked in afterwards arrives once,
// in order. Stopping, starting and destroying the sender from another thread afterwards does not hang.
TEST(TrapSenderSelfStopTest, RestartFromWithinADeliveryKeepsTheOneThread) {
    sp<TestClient> client = new TestClient;
    auto sender = std::make_unique<TrapSender>();
    ASSERT_TRUE(sender->SetupTx(TRANSMITTER_TYPE_HIDL_CALLBACK, "self.restart", client));
    std::atomic<int> deliveries{0};
    std::atomic<size_t> threadsAfterRestart{0};
    std::atomic<bool> restarted{false};
    TrapSender* raw = sender.get();
    client->OnDelivery([&] {
        if (deliveries++ != 0) return;
        raw->StopTx();
        restarted = raw->StartTx();
        threadsAfterRestart = mdmi_test::CountThreadsNamed("mdm_trap_sender");
    });
    ASSERT_TRUE(sender->StartTx());
    sender->CheckInTrap(TRAP_TYPE_EM, Bytes{0xFF}.data(), 1);
    ASSERT_EQ(client->WaitFrames(1).size(), 1u);
    ASSERT_TRUE(WaitUntil([&] { return deliveries.load() > 0 && threadsAfterRestart.load() != 0; }));
    EXPECT_TRUE(restarted.load());
    EXPECT_EQ(1u, threadsAfterRestart.load());
    EXPECT_TRUE(sender->IsRunning());

    const uint32_t kTraps = 500;
    for (uint32_t seq = 0; seq < kTraps; ++seq) {
        const Bytes payload = SequencedPayload(seq, 32);
        sender->CheckInTrap(TRAP_TYPE_EM, payload.data(), payload.size());
    }
    std::vector<Bytes> frames = client->WaitFrames(kTraps + 1);
    ASSERT_EQ(frames.size(), kTraps + 1);
    frames.erase(frames.begin());
    const std::vector<Record> records = Records(frames);
    ASSERT_EQ(records.size(), kTraps);
    for (uint32_t seq = 0; seq < kTraps; ++seq) {
        EXPECT_EQ(GetLE32(records[seq].payload.data()), seq);
        EXPECT_TRUE(records[seq].discards.empty());
    }
    EXPECT_EQ(1u, mdmi_test::CountThreadsNamed("mdm_trap_sender"));

    RunBounded(3000, "stop, start and destroy after a restart from the sender thread", [&] {
        sender->StopTx();
        EXPECT_EQ(0u, mdmi_test::CountThreadsNamedOnceSettled("mdm_trap_sender", 0));
        EXPECT_TRUE(sender->StartTx());
        sender.reset();
    });
}

// Records queued while a delivery is held are taken together once it returns, yet each is handed over as
// if it had been taken alone: what the client's code does in the delivery of one holds for those behind it
// (a transmitter set up takes them; a stop and start lets them go with the old ring).
TEST(TrapSenderBatchTest, WhatADeliveryDoesHoldsForTheRecordsTakenWithIt) {
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "stopped and started within the delivery" : "transmitter set up within the delivery");
        sp<TestClient> client = new TestClient;
        sp<TestClient> next = new TestClient;
        auto sender = std::make_unique<TrapSender>();
        ASSERT_TRUE(sender->SetupTx(TRANSMITTER_TYPE_HIDL_CALLBACK, "batch", client));
        std::atomic<int> deliveries{0};
        TrapSender* raw = sender.get();
        client->OnDelivery([&] {
            if (deliveries++ != 1) return;
            if (restart) {
                raw->StopTx();
                raw->StartTx();
            } else {
                raw->SetupTx(TRANSMITTER_TYPE_HIDL_CALLBACK, "batch.next", next);
            }
        });
        ASSERT_TRUE(sender->StartTx());
        client->CloseGate();
        sender->CheckInTrap(TRAP_TYPE_EM, Bytes{0}.data(), 1);
        ASSERT_TRUE(client->WaitEntered(1));
        for (uint8_t i = 1; i <= 4; ++i) sender->CheckInTrap(TRAP_TYPE_EM, Bytes{i}.data(), 1);
        client->OpenGate();
        auto frame = [](uint8_t b) { return TrapFrame({0x03, 0x01, 0, 0, 0, b}); };
        if (restart) {
            ASSERT_TRUE(WaitUntil([&] { return deliveries.load() >= 2; }));
            sender->CheckInTrap(TRAP_TYPE_EM, Bytes{5}.data(), 1);
            const auto frames = client->WaitFrames(4, 300);
            EXPECT_EQ(frames, (std::vector<Bytes>{frame(0), frame(1), frame(5)}));
        } else {
            EXPECT_EQ(next->WaitFrames(3), (std::vector<Bytes>{frame(2), frame(3), frame(4)}));
            EXPECT_EQ(client->WaitFrames(2, 0), (std::vector<Bytes>{frame(0), frame(1)}));
        }
        RunBounded(3000, "destroying the sender", [&] { sender.reset(); });
    }
}

// SetupTx during a delivery replaces the transmitter at once, without waiting for the client (whose code in
// the delivery may itself be waiting for the owner of the sender). The transmitter in use lives until its
// delivery returns (the sanitizer build catches a use after free), and the next record goes to the new one.
TEST_F(TrapSenderTest, ReplacingTheTransmitterDuringADeliveryKeepsTheOldOneUntilItReturns) {
    ASSERT_TRUE(m_sender.StartTx());
    m_client->CloseGate();
    CheckIn(TRAP_TYPE_EM, {1});
    ASSERT_TRUE(m_client->WaitEntered(1));
    sp<TestClient> next = new TestClient;
    RunBounded(3000, "SetupTx while a delivery is held", [&] {
        EXPECT_TRUE(m_sender.SetupTx(TRANSMITTER_TYPE_HIDL_CALLBACK, "next", next));
    });
    CheckIn(TRAP_TYPE_EM, {2});
    m_client->OpenGate();
    const auto frames = next->WaitFrames(1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], TrapFrame({0x03, 0x01, 0, 0, 0, 2}));
    const auto first = m_client->WaitFrames(1, 0);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], TrapFrame({0x03, 0x01, 0, 0, 0, 1}));
}

// Transmitters swapped over and over while traps flow: every trap reaches one of the clients, in order.
TEST_F(TrapSenderTest, SwappingTransmittersUnderLoadLosesNothing) {
    sp<TestClient> other = new TestClient;
    ASSERT_TRUE(m_sender.StartTx());
    const uint32_t kTraps = 2000;
    std::thread swapper([&] {
        for (int i = 0; i < 200; ++i) {
            EXPECT_TRUE(m_sender.SetupTx(TRANSMITTER_TYPE_HIDL_CALLBACK, "swap", i % 2 ? m_client : other));
            std::this_thread::yield();
        }
    });
    for (uint32_t seq = 0; seq < kTraps; ++seq) {
        const Bytes payload = SequencedPayload(seq, 16);
        CheckIn(TRAP_TYPE_EM, payload);
        if (seq % 50 == 0) std::this_thread::yield();
    }
    swapper.join();
    ASSERT_TRUE(WaitUntil([&] { return m_client->FrameCount() + other->FrameCount() == kTraps; }))
        << m_client->FrameCount() << " + " << other->FrameCount();
    std::vector<bool> seen(kTraps, false);
    for (const sp<TestClient>& c : {m_client, other}) {
        uint32_t last = 0;
        bool any = false;
        for (const Record& r : Records(c->WaitFrames(0, 0))) {
            ASSERT_EQ(r.payload.size(), 16u);
            EXPECT_TRUE(r.discards.empty());
            const uint32_t seq = GetLE32(r.payload.data());
            ASSERT_LT(seq, kTraps);
            if (any) {
                EXPECT_GT(seq, last);
            }
            last = seq;
            any = true;
            seen[seq] = true;
        }
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), static_cast<long>(kTraps));
}

// The wake-up bound: a record checked in to a sender whose thread sleeps (idle for a while) or naps (it has
// just delivered) is taken up within TRAP_SENDER_WAKE_BOUND_US. Measured from the check-in to the client's
// callback, so the figure also holds the delivery itself; the median of several tries keeps a preempted
// try on a busy machine from deciding, and no try may come near the idle sleep's 10 seconds.
TEST_F(TrapSenderTest, RecordForASleepingOrNappingSenderArrivesWithinTheWakeUpBound) {
    std::atomic<int64_t> arrived{0};
    std::atomic<size_t> arrivals{0};
    m_client->OnDelivery([&] {
        arrived.store(Clock::now().time_since_epoch().count());
        arrivals.fetch_add(1);
    });
    ASSERT_TRUE(m_sender.StartTx());
    const Bytes payload = {1, 2, 3};
    // Checks one record in and gives the microseconds until it reached the client (-1: it never did).
    auto deliveryMicros = [&]() -> long {
        const size_t before = arrivals.load();
        const auto start = Clock::now();
        CheckIn(TRAP_TYPE_EM, payload);
        if (!WaitUntil([&] { return arrivals.load() > before; })) return -1;
        const Clock::time_point at{Clock::duration(arrived.load())};
        return static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(at - start).count());
    };
    struct Case {
        const char* what;
        int idleMs;  // the time the sender is left alone before the check-in
    };
    for (const Case c : {Case{"sleeping", 20}, Case{"napping", 0}}) {
        std::vector<long> micros;
        for (int i = 0; i < 15; ++i) {
            if (c.idleMs == 0) {
                ASSERT_GE(deliveryMicros(), 0) << "the delivery the nap follows";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(c.idleMs));
            const long us = deliveryMicros();
            ASSERT_GE(us, 0) << c.what;
            EXPECT_LT(us, 1000 * 1000) << c.what << ": woken by the idle time-out, not by the record";
            micros.push_back(us);
        }
        std::sort(micros.begin(), micros.end());
        EXPECT_LE(micros[micros.size() / 2], TRAP_SENDER_WAKE_BOUND_US) << c.what;
    }
    m_sender.StopTx();
}

TEST_F(TrapSenderTest, StopIsPromptWhetherIdleOrBusy) {
    const auto t = Clock::now();
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(m_sender.StartTx());
        if (i % 2) CheckIn(TRAP_TYPE_EM, Bytes(1000, static_cast<uint8_t>(i)));
        m_sender.StopTx();
        EXPECT_FALSE(m_sender.IsRunning());
    }
    EXPECT_LT(MsSince(t), 3000);
}

// A sender whose client died ends its thread on the next failed delivery; it can be started again with a
// new client, and the ended thread is reclaimed (ThreadSanitizer reports threads never joined).
TEST_F(TrapSenderTest, ThreadEndingOnItsOwnIsReclaimedAndRestartable) {
    mdmi_platform::ScopedLogCapture capture;
    ASSERT_TRUE(m_sender.StartTx());
    mdmi_platform::KillHidlService(m_client);
    mdmi_platform::FlushDeathNotifications();
    CheckIn(TRAP_TYPE_EM, {1});
    ASSERT_TRUE(WaitUntil([&] { return !m_sender.IsRunning(); }));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor", "Lost connection. Terminated!"));

    sp<TestClient> next = new TestClient;
    ASSERT_TRUE(m_sender.SetupTx(TRANSMITTER_TYPE_HIDL_CALLBACK, "client", next));
    ASSERT_TRUE(m_sender.StartTx());
    CheckIn(TRAP_TYPE_EM, {2});
    ASSERT_EQ(next->WaitFrames(1).size(), 1u);
    // Ends on its own again and is reclaimed by the destructor this time.
    next->FailDeliveries();
    CheckIn(TRAP_TYPE_EM, {3});
    ASSERT_TRUE(WaitUntil([&] { return !m_sender.IsRunning(); }));
}

// The result every load test checks: records in order, and the discard counts of each record equal, per
// type, the traps that went missing just before it.
void ExpectExactAccounting(const std::vector<Record>& records, uint32_t total, uint32_t* dropped) {
    uint32_t next = 0;
    *dropped = 0;
    for (const Record& r : records) {
        ASSERT_GE(r.payload.size(), 4u);
        const uint32_t seq = GetLE32(r.payload.data());
        ASSERT_GE(seq, next) << "records out of order";
        std::map<int, uint32_t> missing;
        for (uint32_t s = next; s < seq; ++s) ++missing[2 + s % 3];
        std::map<int, uint32_t> reported;
        int lastType = -1;
        for (const auto& d : r.discards) {
            EXPECT_GT(d.first, lastType) << "discard entries in ascending type order";
            lastType = d.first;
            reported[d.first] += d.second;
            *dropped += d.second;
        }
        EXPECT_EQ(reported, missing) << "at seq " << seq;
        EXPECT_EQ(r.trapType, static_cast<int>(2 + seq % 3));
        next = seq + 1;
    }
    EXPECT_EQ(next, total) << "the last trap was delivered";
}

// A burst of about 12 MiB while the client holds its first delivery: the 2 MiB ring overflows, the producer
// never waits, and every trap is either delivered or counted.
TEST_F(TrapSenderTest, BurstBeyondTheRingLosesNothingSilently) {
    ASSERT_TRUE(m_sender.StartTx());
    m_client->CloseGate();
    const uint32_t kBurst = 3000;
    const auto t = Clock::now();
    for (uint32_t seq = 0; seq < kBurst; ++seq) {
        const Bytes payload = SequencedPayload(seq, 1000 + (seq * 37) % 7000);
        m_sender.CheckInTrap(static_cast<TRAP_TYPE>(2 + seq % 3), payload.data(), payload.size());
    }
    EXPECT_LT(MsSince(t), 3000) << "the producer waited for the blocked client";
    m_client->OpenGate();
    // The last trap goes in once the ring has room again, carrying the final counts.
    const Bytes last = SequencedPayload(kBurst, 64);
    WaitUntil([&] { return m_client->FrameCount() > 200; });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    m_sender.CheckInTrap(static_cast<TRAP_TYPE>(2 + kBurst % 3), last.data(), last.size());
    std::vector<Record> records;
    ASSERT_TRUE(WaitUntil([&] {
        records = Records(m_client->WaitFrames(0, 0));
        return !records.empty() && GetLE32(records.back().payload.data()) == kBurst;
    })) << "received " << records.size();
    uint32_t dropped = 0;
    ExpectExactAccounting(records, kBurst + 1, &dropped);
    EXPECT_GT(dropped, 0u) << "the burst did not overflow the ring";
    EXPECT_EQ(records.size() + dropped, kBurst + 1u);
}

// The same over a real abstract socket: the client connects but reads nothing until the burst is over, so
// the socket fills, the sender waits in its write, and the ring overflows.
TEST(TrapSenderSocketTest, BurstOverASocketLosesNothingSilently) {
    const std::string name = UniqueName("burst");
    AbstractListener listener(name);
    ASSERT_TRUE(listener.ok());
    TrapSender sender;
    ASSERT_TRUE(sender.SetupTx(TRANSMITTER_TYPE_SOCKET, name.c_str(), nullptr));
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(sender.StartTx());
    const uint32_t kBurst = 2000;
    for (uint32_t seq = 0; seq < kBurst; ++seq) {
        const Bytes payload = SequencedPayload(seq, 2000 + (seq * 53) % 9000);
        sender.CheckInTrap(static_cast<TRAP_TYPE>(2 + seq % 3), payload.data(), payload.size());
    }
    Bytes stream;
    std::vector<Bytes> raws;
    bool sentLast = false;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        const Bytes chunk = ReadBytes(peer, 1, 50);
        stream.insert(stream.end(), chunk.begin(), chunk.end());
        if (chunk.empty() && !sentLast) {
            // Drained: the final trap carries the outstanding counts.
            const Bytes last = SequencedPayload(kBurst, 64);
            sender.CheckInTrap(static_cast<TRAP_TYPE>(2 + kBurst % 3), last.data(), last.size());
            sentLast = true;
            continue;
        }
        raws.clear();
        ASSERT_TRUE(SplitTrapFrames(stream, raws));
        if (sentLast && !raws.empty() && GetLE32(raws.back().data() + 5) == kBurst) break;
    }
    std::vector<Record> records;
    for (const Bytes& raw : raws) {
        Record r;
        ASSERT_TRUE(ParseRecord(raw, r));
        records.push_back(r);
    }
    uint32_t dropped = 0;
    ExpectExactAccounting(records, kBurst + 1, &dropped);
    EXPECT_GT(dropped, 0u);
    EXPECT_EQ(records.size() + dropped, kBurst + 1u);
    // Stopping while the peer still holds the connection is prompt.
    const auto t = Clock::now();
    sender.StopTx();
    EXPECT_LT(MsSince(t), 1000);
    close(peer);
}

TEST(TrapSenderSocketTest, StopReleasesASenderBlockedOnAFullSocket) {
    const std::string name = UniqueName("blocked");
    AbstractListener listener(name);
    TrapSender sender;
    ASSERT_TRUE(sender.SetupTx(TRANSMITTER_TYPE_SOCKET, name.c_str(), nullptr));
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(sender.StartTx());
    const Bytes payload(60000, 0x11);
    for (int i = 0; i < 100; ++i) sender.CheckInTrap(TRAP_TYPE_EM, payload.data(), payload.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto t = Clock::now();
    sender.StopTx();
    EXPECT_LT(MsSince(t), 1000);
    EXPECT_FALSE(sender.IsRunning());
    close(peer);
}

TEST(TrapSenderLifeTest, DestroyingARunningSenderJoinsItsThread) {
    VerboseMonitorLog verbose;
    mdmi_platform::ScopedLogCapture capture;
    sp<TestClient> client = new TestClient;
    auto sender = std::make_unique<TrapSender>();
    ASSERT_TRUE(sender->SetupTx(TRANSMITTER_TYPE_HIDL_CALLBACK, "c", client));
    ASSERT_TRUE(sender->StartTx());
    sender->CheckInTrap(TRAP_TYPE_EM, Bytes{1}.data(), 1);
    const auto frames = client->WaitFrames(1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], TrapFrame({0x03, 0x01, 0, 0, 0, 1}));
    const auto t = Clock::now();
    RunBounded(3000, "destroying a running sender", [&] { sender.reset(); });
    EXPECT_LT(MsSince(t), 1000);
    const auto logs = capture.Take();
    EXPECT_EQ(CountText(logs, "TrapSender::WaitThreadExit done!"), 1u);
    EXPECT_EQ(CountText(logs, "TrapSender destructor done!"), 1u);
    EXPECT_EQ(CountText(logs, "Thread is cancelled."), 0u);
}

// The peer reads nothing, so the sender waits in the middle of a frame when it is stopped. The cut frame is
// never continued: that connection ends right after it, and the restarted sender reconnects and sends whole
// frames on the new connection.
TEST(TrapSenderSocketTest, StopInTheMiddleOfAFrameNeverGluesFramesToIt) {
    const std::string name = UniqueName("cut");
    AbstractListener listener(name);
    ASSERT_TRUE(listener.ok());
    TrapSender sender;
    ASSERT_TRUE(sender.SetupTx(TRANSMITTER_TYPE_SOCKET, name.c_str(), nullptr));
    const int first = listener.Accept();
    ASSERT_GE(first, 0);
    ASSERT_TRUE(sender.StartTx());
    const Bytes big(60000, 0x11);
    for (int i = 0; i < 30; ++i) sender.CheckInTrap(TRAP_TYPE_EM, big.data(), big.size());  // fits the ring
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sender.StopTx();
    ASSERT_TRUE(sender.StartTx());
    const Bytes markers[] = {{0xA1}, {0xA2, 0xA2}, {0xA3, 0xA3, 0xA3}};
    for (const Bytes& m : markers) sender.CheckInTrap(TRAP_TYPE_OTA, m.data(), m.size());

    bool closed = false;
    const Bytes cut = ReadUntilClosed(first, 3000, closed);
    std::vector<Bytes> raws;
    size_t used = 0;
    ASSERT_TRUE(SplitTrapFrames(cut, raws, &used));
    std::vector<Bytes> delivered;  // the records after the big traps
    for (const Bytes& raw : raws) {
        Record r;
        ASSERT_TRUE(ParseRecord(raw, r));
        if (r.trapType == 3) {
            EXPECT_TRUE(delivered.empty()) << "a trap of the stopped run came after the restart";
            EXPECT_TRUE(r.payload == big);
        } else {
            delivered.push_back(raw);
        }
    }
    if (used < cut.size()) {
        // A frame was cut: nothing may follow it on that connection.
        EXPECT_TRUE(closed) << "the connection went on after a cut frame";
        EXPECT_TRUE(delivered.empty());
        const int second = listener.Accept();
        ASSERT_GE(second, 0) << "the restarted sender did not reconnect";
        const Bytes stream = ReadBytes(second, 3 * 10 + 5 * 3 + 6, 3000);
        size_t whole = 0;
        ASSERT_TRUE(SplitTrapFrames(stream, delivered, &whole));
        EXPECT_EQ(whole, stream.size());
        close(second);
    }  // else the stop fell between two frames: the connection stays and carries the next frames

    ASSERT_EQ(delivered.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(delivered[i], TrapRecord(0x02, markers[i]));
    sender.StopTx();
    close(first);
}

}  // namespace
