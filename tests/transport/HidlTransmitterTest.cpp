// The HIDL layer (reference counting, weak references, external vectors, death notification) and the
// transmitter that delivers frames through a client's callback.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "TestClient.h"
#include "TransportTestSupport.h"
#include "hidl/HidlSupport.h"
#include "libmdmonitor/transport/HIDLCallbackMCPTransmitter.h"
#include "mdmi_platform/hidl_death.h"
#include "utils/RefBase.h"

using namespace libmdmonitor;
using namespace transport_test;
using android::sp;
using android::wp;
using android::hardware::hidl_death_recipient;
using android::hardware::hidl_vec;
using android::hidl::base::V1_0::IBase;

namespace {

// Adds one to a counter in its constructor and takes one off in its destructor, so a test can
// still see whether the object is gone once no pointer reaches it. The counter is held by
// reference and must outlive the object, so the tests declare it before their strong pointers. It
// is atomic because the last reference may be dropped on another thread.
struct Counted : public android::RefBase {
    explicit Counted(std::atomic<int>& alive) : m_alive(alive) { ++m_alive; }
    ~Counted() override { --m_alive; }
    std::atomic<int>& m_alive;
};

// The strong count goes 1, 2 with the copy, 3 with the promotion, back to 1 when the inner block
// ends, and the object is destroyed at the clear. The weak pointer adds nothing to that count.
TEST(HidlLayerTest, LastStrongReferenceDestroysAndWeakReferencesStopPromoting) {
    std::atomic<int> alive{0};
    sp<Counted> a = new Counted(alive);
    wp<Counted> weak = a;
    EXPECT_EQ(a->getStrongCount(), 1);
    {
        sp<Counted> b = a;
        EXPECT_EQ(a->getStrongCount(), 2);
        sp<Counted> c = weak.promote();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(a->getStrongCount(), 3);
    }
    EXPECT_EQ(a->getStrongCount(), 1);
    a.clear();
    EXPECT_EQ(alive.load(), 0);
    EXPECT_EQ(weak.promote(), nullptr);  // the weak record outlives the object
    // Copying a weak pointer whose object has gone must still work, and the copy must refuse to
    // promote just as the source does.
    wp<Counted> copy = weak;
    EXPECT_EQ(copy.promote(), nullptr);
}

// Four threads promote, copy and release for 2000 rounds each while the main thread drops the
// root, so the last strong release can fall on any of the five threads. The destructor must run
// exactly once: a missed run would leave alive at 1, a second run at -1.
TEST(HidlLayerTest, CountsHoldUnderConcurrentCopiesAndPromotions) {
    std::atomic<int> alive{0};
    sp<Counted> root = new Counted(alive);
    wp<Counted> weak = root;
    std::vector<std::thread> threads;
    std::atomic<int> promoted{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                // Once s is non-null it holds the object for the rest of the round, so the copy
                // below stays valid even if the root is cleared in between.
                sp<Counted> s = weak.promote();
                if (s != nullptr) {
                    sp<Counted> copy = s;
                    ++promoted;
                }
                wp<Counted> w = weak;
            }
        });
    }
    // Let the promoting threads get going (on a loaded machine they may start late), then drop the root.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (promoted.load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    root.clear();  // the object goes while others may still hold promoted references
    for (auto& t : threads) t.join();
    // Only valid after the joins, because a running thread could still hold a promoted reference.
    EXPECT_EQ(alive.load(), 0);
    EXPECT_EQ(weak.promote(), nullptr);
    // Keeps the test from passing without a race: if no thread had ever promoted, the two checks
    // above would hold anyway.
    EXPECT_GT(promoted.load(), 0);
}

TEST(HidlLayerTest, ExternalVectorRefersWithoutCopying) {
    uint8_t bytes[4] = {1, 2, 3, 4};
    hidl_vec<uint8_t> v;
    // The vector only points at the array, so the array has to stay alive for as long as v is
    // used.
    v.setToExternal(bytes, 4);
    EXPECT_EQ(v.data(), bytes);
    EXPECT_EQ(v.size(), 4u);
    hidl_vec<uint8_t> copy = v;  // a copy owns its elements
    EXPECT_NE(copy.data(), bytes);
    // Writing after the copy was made tells the two apart: v shows the 9 through the array, while
    // copy keeps the old 1.
    bytes[0] = 9;
    EXPECT_EQ(copy[0], 1);
    EXPECT_EQ(v[0], 9);
    EXPECT_EQ(v.releaseData(), nullptr);  // nothing owned to hand over
    hidl_vec<uint8_t> list = {5, 6};
    EXPECT_EQ(std::vector<uint8_t>(list), std::vector<uint8_t>({5, 6}));
}

struct DeathLog : public hidl_death_recipient {
    // Runs on a delivery thread, so the fields are filled under the mutex. The test reads them
    // after flushing the notifications. Promoting who shows whether the dead service's object can
    // still be reached, which it can here because the test keeps its own strong reference.
    void serviceDied(uint64_t cookie, const wp<IBase>& who) override {
        std::lock_guard<std::mutex> lock(m);
        cookies.push_back(cookie);
        threads.push_back(std::this_thread::get_id());
        whoAlive = who.promote() != nullptr;
    }
    std::mutex m;
    std::vector<uint64_t> cookies;
    std::vector<std::thread::id> threads;
    bool whoAlive = false;
};

// Three recipients take three paths: one stays linked, one is unlinked before the death, and one
// loses its last strong reference. Only cookie 42 may arrive.
TEST(HidlLayerTest, DeathIsDeliveredOnAnotherThreadToLinkedRecipientsOnly) {
    sp<TestClient> client = new TestClient;
    sp<DeathLog> linked = new DeathLog, unlinked = new DeathLog, released = new DeathLog;
    // The default stands in when the call itself fails. It is always the opposite of the expected
    // value in this test, so a transport error cannot pass for the right answer.
    EXPECT_TRUE(client->linkToDeath(linked, 42).withDefault(false));
    EXPECT_TRUE(client->linkToDeath(unlinked, 1).withDefault(false));
    EXPECT_TRUE(client->linkToDeath(released, 2).withDefault(false));
    EXPECT_TRUE(client->unlinkToDeath(unlinked).withDefault(false));
    EXPECT_FALSE(client->unlinkToDeath(unlinked).withDefault(true));
    wp<DeathLog> releasedWeak = released;
    released.clear();  // the link holds recipients weakly
    EXPECT_EQ(releasedWeak.promote(), nullptr);

    EXPECT_TRUE(client->ping().isOk());
    mdmi_platform::KillHidlService(client);
    mdmi_platform::FlushDeathNotifications();
    EXPECT_TRUE(mdmi_platform::IsHidlServiceDead(*client));
    EXPECT_TRUE(client->ping().isDeadObject());
    EXPECT_FALSE(client->linkToDeath(linked, 3).withDefault(true));
    // A fatal check, because the next lines read the first recorded thread. Cookie 3 must be
    // absent too, since linking to a dead service was refused.
    ASSERT_EQ(linked->cookies, std::vector<uint64_t>({42}));
    EXPECT_NE(linked->threads[0], std::this_thread::get_id());
    EXPECT_TRUE(linked->whoAlive);
    EXPECT_TRUE(unlinked->cookies.empty());
}

// A trap message that borrows the payload's bytes.
struct TrapInfo : MCPInfo {
    explicit TrapInfo(const Bytes& payload) { SetData(MCP_TYPE_TRAP, payload.size(), payload.data(), false); }
};

TEST(HIDLCallbackMCPTransmitterTest, DeliversOneWholeFramePerMessage) {
    sp<TestClient> client = new TestClient;
    HIDLCallbackMCPTransmitter tx(client);
    EXPECT_TRUE(tx.CheckValid());
    // 0x20000 bytes is the largest payload length a frame may carry, so b checks the upper edge.
    const Bytes a = {1, 2, 3}, b(0x20000, 0x77);
    TrapInfo ia(a), ib(b);
    EXPECT_TRUE(tx.Send(ia, nullptr, nullptr));
    EXPECT_TRUE(tx.Send(ib, nullptr, nullptr));
    // Dropped or stopped messages count as sent and reach the client as nothing.
    MCPInfo dropped;
    dropped.SetData(static_cast<MCP_TYPE>(4), a.size(), a.data(), false);
    EXPECT_TRUE(tx.Send(dropped, nullptr, nullptr));
    volatile bool stop = true;
    EXPECT_TRUE(tx.Send(ia, nullptr, &stop));
    const auto frames = client->WaitFrames(2, 100);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], TrapFrame(a));
    EXPECT_EQ(frames[1], TrapFrame(b));
}

TEST(HIDLCallbackMCPTransmitterTest, NullCallbackAndTransportErrorFail) {
    mdmi_platform::ScopedLogCapture capture;
    HIDLCallbackMCPTransmitter none(nullptr);
    EXPECT_FALSE(none.CheckValid());
    const Bytes one = {1};
    TrapInfo info(one);
    EXPECT_FALSE(none.Send(info, nullptr, nullptr));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor",
                                 "Cannot send Trap MCP to client, because HIDL callback handler is NULL."));

    sp<TestClient> client = new TestClient;
    client->FailDeliveries();
    HIDLCallbackMCPTransmitter tx(client);
    // This client has a callback but its delivery fails, so Send logs a different message from the
    // null case above.
    EXPECT_FALSE(tx.Send(info, nullptr, nullptr));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor", "Send Trap MCP to client error."));
}

TEST(HIDLCallbackMCPTransmitterTest, ClientDeathDropsTheCallback) {
    mdmi_platform::ScopedLogCapture capture;
    sp<TestClient> client = new TestClient;
    wp<TestClient> weak = client;
    HIDLCallbackMCPTransmitter tx(client);
    // The kill needs the strong pointer, so it comes before the clear. The flush then lets the
    // notification, which arrives on another thread, take effect before the checks.
    mdmi_platform::KillHidlService(client);
    client.clear();  // only the transmitter holds the client now
    mdmi_platform::FlushDeathNotifications();
    EXPECT_FALSE(tx.CheckValid());
    EXPECT_EQ(weak.promote(), nullptr);  // the transmitter let go of it
    const Bytes one = {1};
    TrapInfo info(one);
    EXPECT_FALSE(tx.Send(info, nullptr, nullptr));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor",
                                 "Cannot send Trap MCP to client, because HIDL callback handler is NULL."));
}

// A death that arrives while a delivery is in progress lets that delivery finish; a death after the
// transmitter is gone reaches nothing (the sanitizer build catches any use of the freed transmitter).
TEST(HIDLCallbackMCPTransmitterTest, DeathRacesWithDeliveryAndDestruction) {
    sp<TestClient> client = new TestClient;
    client->CloseGate();
    auto tx = std::make_unique<HIDLCallbackMCPTransmitter>(client);
    const Bytes payload = {4, 5};
    std::thread sender([&] {
        TrapInfo info(payload);
        EXPECT_TRUE(tx->Send(info, nullptr, nullptr));
    });
    // Gives the sender time to reach the closed gate, so that the kill lands in the middle of a
    // delivery.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    mdmi_platform::KillHidlService(client);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(client->FrameCount(), 0u);  // still held at the gate
    client->OpenGate();
    sender.join();
    mdmi_platform::FlushDeathNotifications();
    EXPECT_FALSE(tx->CheckValid());
    EXPECT_EQ(client->FrameCount(), 1u);

    // No flush between kill and reset, so a notification may come before, during or after the
    // destruction. The flush after the loop makes the late ones run within the test.
    for (int i = 0; i < 20; ++i) {
        sp<TestClient> c = new TestClient;
        auto t = std::make_unique<HIDLCallbackMCPTransmitter>(c);
        mdmi_platform::KillHidlService(c);
        t.reset();
    }
    mdmi_platform::FlushDeathNotifications();
}

}  // namespace
