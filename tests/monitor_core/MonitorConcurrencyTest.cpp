// Command threads against a busy receive thread: no race (this suite also runs under ThreadSanitizer), no
// deadlock (a watchdog ends the process), living clients keep receiving while one dies, and after a storm of
// requests the modem is left with filters and a logging state that match what the sessions stand at.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <thread>

#include "MonitorCoreFixture.h"
#include "mdmi_platform/hidl_death.h"
#include "support/ThreadWatch.h"

using namespace libmdmonitor;
using namespace monitor_test;
using mdmi_test::Watchdog;

namespace {

// Polls a condition about every 2 ms until it holds or the limit has passed. The condition is
// tested before the clock, so it gets at least one try even with a limit of zero, and one that
// becomes true during the last sleep still counts. The steady clock keeps changes of the system
// time out of it.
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

// One thread feeds frames without pause, three threads run whole session lives, and this thread
// kills a client in the middle. The manager session, the steady one and the dying one are made
// before the threads start, so the workers can use the manager's ID freely.
TEST_F(MonitorConcurrencyTest, CommandsReceptionAndADyingClientDoNotInterfere) {
    Watchdog watchdog(std::chrono::seconds(60));
    const unsigned long manager = Create(kManagerCode);
    const unsigned long steady = Create();
    const unsigned long dying = Create();
    auto steadyClient = Bind(steady, "steady");
    auto dyingClient = Bind(dying, "dying", true);
    // The manager session enables the traps of other sessions here, so the caller and the target
    // differ.
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(manager, steady));
    ASSERT_EQ(MONITOR_RET_SUCCESS, core->onEnableTrap(manager, dying));

    std::atomic<bool> stop{false};
    std::atomic<unsigned long> fed{0};
    // The thread uses locals of the test by reference, so it has to be joined before they go out
    // of scope. The frames are built once, outside the loop, to keep the feeding dense.
    std::thread receiver([&] {
        const Bytes time = TimeInfoFrame(9);
        const Bytes em = PrimitiveFrame(kEmMsgWithEmId, 0, 200, 0x3C);
        const Bytes icd = ICDFrame(0x01, 0x7005, 32);
        const Bytes ota = IndexTraceFrame(kOtaTraceId, kOtaGlobalId, Bytes(50, 0x42));
        while (!stop.load()) {
            Feed(DHL_TIME_INFO, time);
            Feed(DHL_PRIMITIVE, em);
            // The last argument alternates with the round count, so the ICD frame is fed in both
            // ways.
            Feed(DHL_ICD_TUNNELING, icd, fed % 2 == 0);
            Feed(DHL_INDEX_TRACE, ota, true);
            ++fed;
        }
    });

    // Each pass takes one session from creation to closing. Results are mostly left unchecked,
    // since the point is that overlapping calls neither race nor hang; the session list at the end
    // shows whether all were closed.
    auto commands = [&](int seed) {
        for (int i = 0; i < 25; ++i) {
            const unsigned long s = core->onCreateSession(i % 5 == 0 ? kManagerCode : "worker");
            // An ID of 0 means that no session was made, so there is nothing to bind or close.
            if (s == 0) continue;
            auto client = Bind(s, "worker." + std::to_string(seed) + "." + std::to_string(i), i % 2 == 0);
            // 0x7005 is the ID that the receiver feeds, so these subscriptions change while frames
            // for them are being delivered. The middle ID differs from pass to pass.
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
            // Every fourth pass leaves the session enabled. Multiples of 4 are even, so those
            // sessions are the ones closed through the manager while still running; odd passes
            // give 0 as the caller.
            if (i % 4 != 0) core->onDisableTrap(s, s);
            core->onCloseSession(i % 2 == 0 ? manager : 0, s);  // a running session closed as it is
        }
    };
    std::thread a(commands, 1), b(commands, 2), c(commands, 3);

    // The dying client goes away while frames flow to it.
    ASSERT_FALSE(dyingClient->WaitFrames(10).size() < 10);
    dyingClient->Die();
    mdmi_platform::KillHidlService(dyingClient);
    // Nobody disables the session here: the death alone must end its sender. That happens on
    // another thread, hence the wait.
    EXPECT_TRUE(WaitUntil([&] { return !Enabled(dying); }, std::chrono::seconds(10)));

    a.join();
    b.join();
    c.join();
    // Counted after the workers are joined and while the receiver still runs, so more than 20
    // further frames prove that delivery outlived both the storm of commands and the dead client.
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
    // Only the manager and the steady session remain; a worker session that was not closed would
    // show up here.
    EXPECT_EQ(2u, left.size());
    EXPECT_GT(fed.load(), 0u);
    mdmi_platform::FlushDeathNotifications();
}

// Reads four bytes, lowest first: 05 70 00 00 gives 0x7005. The top byte is cast before the shift
// because a value from 0x80 up would otherwise be shifted into the sign bit of an int. There is no
// bounds check, so at + 3 must lie within the bytes.
uint32_t LE32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Index of the last command of a kind from `from` on, or -1.
long LastCommand(const std::vector<SentCommand>& sent, MDM_LOG_CONTROL_CMD cmd, long from = 0) {
    // With -1 for absent, indexes can be compared directly: a command that was sent is always
    // later than one that was not, and two absent ones are equal.
    long last = -1;
    for (long i = from < 0 ? 0 : from; i < static_cast<long>(sent.size()); ++i)
        if (sent[i].cmd == cmd) last = i;
    return last;
}

constexpr unsigned long kStormICDIds[] = {0x7001, 0x7005, 0x7013, 0x7020, 0x9001, 0x9010, 0x2001, 0x2301};
constexpr unsigned long kStormEmIds[] = {kEmMsgWithEmId, kEmMsgWithEmId2};
// The check walks these categories only, so an ID added above needs its category here or its
// filter is never compared.
constexpr ICD_CATEGORY kStormCategories[] = {ICD_CATEGORY_LTE, ICD_CATEGORY_NR, ICD_CATEGORY_IMS, ICD_CATEGORY_4};

// Random requests from several threads, then a comparison of what the sessions stand at with what
// the modem was last told. The comparison reads the recorded commands backwards in effect: only
// the last one of each kind counts.
class MonitorStormTest : public MonitorCoreTest {
protected:
    // One request of a client, drawn at random: subscribe or unsubscribe ICD, EM or OTA IDs, enable, disable.
    void RandomRequest(std::mt19937& random) {
        auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
        // The session list is filled before the threads start and only read afterwards, so it
        // needs no lock.
        const unsigned long s = sessions[pick(sessions.size())];
        const TRAP_TYPE icdType = pick(2) == 0 ? TRAP_TYPE_ICD_RECORD : TRAP_TYPE_ICD_EVENT;
        std::vector<unsigned long> icdIds;
        // One to three IDs, drawn independently, so the same ID can occur twice in one request.
        for (size_t n = 1 + pick(3); n > 0; --n) icdIds.push_back(kStormICDIds[pick(std::size(kStormICDIds))]);
        // Of eight equal draws, two subscribe ICD IDs and one unsubscribes them, so ICD lists tend
        // to fill. OTA has one draw, split evenly between both directions.
        switch (pick(8)) {
            case 0:
            case 1: Subscribe(s, icdType, icdIds); break;
            case 2: Unsubscribe(s, icdType, icdIds); break;
            case 3: Subscribe(s, TRAP_TYPE_EM, {kStormEmIds[pick(2)]}); break;
            case 4: Unsubscribe(s, TRAP_TYPE_EM, {kStormEmIds[pick(2)]}); break;
            case 5:
                if (pick(2) == 0) {
                    Subscribe(s, TRAP_TYPE_OTA, {kOtaGlobalId});
                } else {
                    Unsubscribe(s, TRAP_TYPE_OTA, {kOtaGlobalId});
                }
                break;
            case 6: core->onEnableTrap(s, s); break;
            default: core->onDisableTrap(s, s); break;
        }
    }

    // The modem must log exactly when a sender runs, and its last EM filter, ICD filters and OTA switch must
    // be those of the subscriptions as they stand.
    void ExpectModemMatchesTheSessions() {
        // Commands are collected over all rounds, because the last START or filter may stem from
        // an earlier round if nothing has changed since.
        const std::vector<SentCommand> more = controller.Take();
        sent.insert(sent.end(), more.begin(), more.end());
        size_t running = 0;
        // The wanted IDs are the union over all sessions, whether enabled or not; index 0 holds
        // records and index 1 events.
        std::set<unsigned long> icd[2], em, ota;
        for (unsigned long s : sessions) {
            MONITOR_SESSION_STATUS status;
            ASSERT_EQ(MONITOR_RET_SUCCESS, core->onGetSession(s, s, status));
            running += status.enabled ? 1 : 0;
            const auto& lists = status.subscriptions;
            icd[0].insert(lists[TRAP_TYPE_ICD_RECORD].begin(), lists[TRAP_TYPE_ICD_RECORD].end());
            icd[1].insert(lists[TRAP_TYPE_ICD_EVENT].begin(), lists[TRAP_TYPE_ICD_EVENT].end());
            em.insert(lists[TRAP_TYPE_EM].begin(), lists[TRAP_TYPE_EM].end());
            ota.insert(lists[TRAP_TYPE_OTA].begin(), lists[TRAP_TYPE_OTA].end());
        }
        const long lastStart = LastCommand(sent, MDM_LOG_CTRL_START), lastStop = LastCommand(sent, MDM_LOG_CTRL_STOP);
        // If neither command was ever sent, both are -1 and the comparison is false, which fits no
        // sender running.
        EXPECT_EQ(running > 0, lastStart > lastStop)
            << running << " senders running; START at " << lastStart << ", STOP at " << lastStop;

        // The EM filter goes out whether or not a sender runs: the last image has exactly the wanted switches.
        const long lastEm = LastCommand(sent, MDM_LOG_CTRL_SET_EM_FILTER);
        if (lastEm < 0) {
            EXPECT_TRUE(em.empty());
        } else {
            const Bytes& image = sent[lastEm].pointedTo;
            // The count in a set is 0 or 1, exactly the value that the switch byte must have. Each
            // SIM's array has to carry the same switches.
            for (size_t offset : kEmFilterOffsets) {
                EXPECT_EQ(em.count(kEmMsgWithEmId), image[offset + 1]) << "SIM array at " << offset;
                EXPECT_EQ(em.count(kEmMsgWithEmId2), image[offset + 2]) << "SIM array at " << offset;
            }
        }
        if (running == 0) return;  // ICD filters and OTA logging are sent only while a sender runs

        for (int t = 0; t < 2; ++t) {
            for (ICD_CATEGORY category : kStormCategories) {
                SCOPED_TRACE(std::string(t == 0 ? "record " : "event ") + ToICDCategoryStr(category));
                std::set<unsigned long> wanted;
                for (unsigned long id : icd[t])
                    if (CheckICDIdCategory(id) == category) wanted.insert(id);
                long last = -1;
                // Filters from before the last START do not count: they must have been sent again
                // after it. The first payload byte tells records (1) from events (0), and the base
                // ID at offset 4 gives the category.
                for (long i = lastStart; i < static_cast<long>(sent.size()); ++i) {
                    const SentCommand& c = sent[i];
                    if (c.cmd == MDM_LOG_CTRL_SET_ICD_FILTER && c.payload[0] == (t == 0 ? 1 : 0) &&
                        CheckICDIdCategory(LE32(c.payload, 4)) == category)
                        last = i;
                }
                // No filter at all is fine as long as no ID of this category is wanted.
                if (last < 0) {
                    EXPECT_TRUE(wanted.empty()) << "no filter since the last START";
                    continue;
                }
                const uint32_t baseId = LE32(sent[last].payload, 4), maxId = LE32(sent[last].payload, 8);
                std::set<unsigned long> filtered;
                const Bytes& mask = sent[last].pointedTo;
                // Turns the mask back into IDs, lowest bit first. With a base of 0x7000, ID 0x7013
                // is 19 further on: byte 2, bit 3, mask value 0x08.
                for (size_t byte = 0; byte < mask.size(); ++byte)
                    for (int bit = 0; bit < 8; ++bit)
                        if (mask[byte] & (1u << bit)) filtered.insert(baseId + 8 * byte + bit);
                EXPECT_EQ(wanted, filtered);
                // A bit alone is not enough; the ID must also lie within the range that the
                // command declares, both ends included.
                for (unsigned long id : wanted) EXPECT_TRUE(id >= baseId && id <= maxId) << id;
            }
        }
        // Checked in one direction only: when OTA is wanted, an ON must follow the last START and
        // any OFF after it. With no ON at all the comparison fails, as -1 is never greater.
        if (!ota.empty()) {
            EXPECT_GT(LastCommand(sent, MDM_LOG_CTRL_OTA_ON, lastStart), LastCommand(sent, MDM_LOG_CTRL_OTA_OFF, lastStart))
                << "OTA is wanted but was switched off last";
        }
    }

    std::vector<unsigned long> sessions;
    std::vector<SentCommand> sent;  // everything the modem got, in order
};

// Rounds of requests from many threads at once against a modem that is slow to answer, while frames flow;
// after each round the modem's state is checked against the sessions.
TEST_F(MonitorStormTest, ModemStateMatchesTheFinalSubscriptionsAfterEachStormOfRequests) {
    Watchdog watchdog(std::chrono::seconds(240));
    constexpr int kSessions = 3, kThreads = 8, kRounds = 15, kRequestsPerRound = 16;
    std::vector<android::sp<RecordingClient>> clients;
    for (int i = 0; i < kSessions; ++i) {
        sessions.push_back(Create());
        clients.push_back(Bind(sessions.back(), "storm." + std::to_string(i), i % 2 == 0));
    }
    // Half a millisecond per answer keeps commands under way longer, so requests from other
    // threads overlap them. It is set after the sessions are bound.
    controller.SetLatency(std::chrono::microseconds(500));

    std::atomic<bool> stop{false};
    std::thread receiver([&] {
        const Bytes time = TimeInfoFrame(7);
        const Bytes em = PrimitiveFrame(kEmMsgWithEmId, 0, 64, 0x5A);
        const Bytes icd = ICDFrame(0x01, 0x7005, 16);
        const Bytes ota = IndexTraceFrame(kOtaTraceId, kOtaGlobalId, Bytes(20, 0x42));
        while (!stop.load()) {
            Feed(DHL_TIME_INFO, time);
            Feed(DHL_PRIMITIVE, em);
            Feed(DHL_ICD_TUNNELING, icd);
            Feed(DHL_INDEX_TRACE, ota);
        }
    });
    // One generator per thread, since they are not safe to share. Fixed seeds repeat the same
    // draws in each run, though not the interleaving, and the generators live on across rounds so
    // that each round draws anew.
    std::vector<std::mt19937> randoms;
    for (int t = 0; t < kThreads; ++t) randoms.emplace_back(1000u + static_cast<unsigned>(t));
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // A start gate for the round: each thread counts itself down and spins until the count is
        // 0. It lives in the loop body, so the threads must be joined before the round ends.
        std::atomic<int> waiting{kThreads};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                // All threads of a round start together, so that their requests overlap.
                --waiting;
                while (waiting.load() > 0) std::this_thread::yield();
                for (int r = 0; r < kRequestsPerRound; ++r) RandomRequest(randoms[t]);
            });
        }
        // After the joins no request is under way, so the sessions and the command record stand
        // still while they are compared; only frames keep flowing. Each round has made 8 * 16 =
        // 128 requests.
        for (std::thread& t : threads) t.join();
        ExpectModemMatchesTheSessions();
    }
    stop = true;
    receiver.join();
}

}  // namespace
