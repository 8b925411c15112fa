// The socket client and the socket transmitter against real abstract-namespace peers: a listener of the
// test's own and socat.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "TransportTestSupport.h"
#include "libmdmonitor/transport/MCPHandler.h"
#include "libmdmonitor/transport/MCPTransmitter.h"
#include "libmdmonitor/transport/SocketConnection.h"

using namespace libmdmonitor;
using namespace transport_test;

namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds since t, rounded down. The steady clock keeps a change of the system time
// from upsetting the time limits below.
long MsSince(Clock::time_point t) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// Connect and Accept can run one after the other on the same thread, because the kernel completes
// the connection against the listen queue before anyone accepts it.
TEST(SocketConnectionTest, ConnectsToAnAbstractName) {
    const std::string name = UniqueName("connect");
    AbstractListener listener(name);
    ASSERT_TRUE(listener.ok());
    SocketConnection conn;
    ASSERT_TRUE(conn.Connect(name.c_str()));
    EXPECT_TRUE(conn.connected);
    EXPECT_GE(conn.fd, 0);
    EXPECT_EQ(std::string(conn.m_addr), name);
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    const Bytes hello = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_TRUE(conn.Write(hello.data(), hello.size(), nullptr));
    EXPECT_EQ(ReadBytes(peer, 5), hello);
    EXPECT_TRUE(conn.CheckValid());
    close(peer);

    mdmi_platform::ScopedLogCapture capture;
    EXPECT_FALSE(conn.Connect(nullptr));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor", "Input arg is NULL"));
}

// Two separate limits apply to the 200-character name. The Linux socket address has 108 bytes for
// it, and an abstract name spends the first on a zero byte, which leaves 107. The text kept in
// m_addr is cut later, at 127 characters.
TEST(SocketConnectionTest, LongNameIsCutToTheAddressLimit) {
    std::string name = UniqueName("long");
    name += std::string(200 - name.size(), 'n');
    AbstractListener listener(name.substr(0, 107));
    ASSERT_TRUE(listener.ok());
    SocketConnection conn;
    ASSERT_TRUE(conn.Connect(name.c_str()));
    EXPECT_GE(listener.Accept(), 0);
    EXPECT_EQ(std::string(conn.m_addr), name.substr(0, 127));
}

TEST(SocketConnectionTest, RefusedConnectionIsReported) {
    mdmi_platform::ScopedLogCapture capture;
    const std::string name = UniqueName("nobody");
    SocketConnection conn;
    EXPECT_FALSE(conn.Connect(name.c_str()));
    EXPECT_FALSE(conn.connected);
    EXPECT_EQ(conn.fd, -1);
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor",
                                 "Failed to connect to [" + name + "], err = [Connection refused]"));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor", "SocketConnection::Init failed."));
    const uint8_t b = 1;
    // A connection that was never made must fail here too, with fd still at -1.
    EXPECT_FALSE(conn.Write(&b, 1, nullptr));
    EXPECT_FALSE(conn.CheckValid());
}

// The results of Read differ from those of the system call: 0 means that nothing has arrived yet,
// -1 that the peer has closed, and -2 that the buffer is null or its size is zero.
TEST(SocketConnectionTest, ReadReportsNoDataAndPeerClose) {
    VerboseMonitorLog verbose;
    const std::string name = UniqueName("read");
    AbstractListener listener(name);
    SocketConnection conn;
    ASSERT_TRUE(conn.Connect(name.c_str()));
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    uint8_t buf[16];
    {
        mdmi_platform::ScopedLogCapture capture;
        EXPECT_EQ(conn.Read(buf, sizeof(buf)), 0);
        EXPECT_TRUE(capture.Contains(ANDROID_LOG_DEBUG, "libmdmonitor",
                                     "No data to read from fd: [" + std::to_string(conn.fd) +
                                         "], retry [5] times when err = [Resource temporarily unavailable](11)"));
        EXPECT_EQ(conn.Read(nullptr, 4), -2);
        EXPECT_EQ(conn.Read(buf, 0), -2);
    }
    ASSERT_TRUE(WriteAll(peer, {1, 2, 3}));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(conn.Read(buf, sizeof(buf)), 3);
    close(peer);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The close is noticed here before any Read has run into it.
    EXPECT_FALSE(conn.CheckValid());
    EXPECT_EQ(conn.Read(buf, sizeof(buf)), -1);
    EXPECT_FALSE(conn.connected);
    EXPECT_FALSE(conn.Write(buf, 1, nullptr));  // fails at once, no retry
}

// A raised stop makes Write return true although no byte leaves. Callers cannot take true as proof
// of delivery when they pass a stop flag.
TEST(SocketConnectionTest, RaisedStopFlagWritesNothing) {
    const std::string name = UniqueName("stop");
    AbstractListener listener(name);
    SocketConnection conn;
    ASSERT_TRUE(conn.Connect(name.c_str()));
    const int peer = listener.Accept();
    volatile bool stop = true;
    const uint8_t b[3] = {1, 2, 3};
    EXPECT_TRUE(conn.Write(b, 3, &stop));
    EXPECT_TRUE(ReadBytes(peer, 1, 100).empty());
    EXPECT_TRUE(conn.connected) << "a stop before the first byte leaves the stream whole";
    close(peer);
}

// A peer that stops reading fills the socket; a raised stop flag releases the writer from its retry loop.
TEST(SocketConnectionTest, StopFlagEndsAWriteBlockedByAFullSocket) {
    const std::string name = UniqueName("full");
    AbstractListener listener(name);
    SocketConnection conn;
    ASSERT_TRUE(conn.Connect(name.c_str()));
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    volatile bool stop = false;
    // 8 MiB is meant to be far more than the socket buffers hold, so with nobody reading the write
    // cannot finish by itself.
    const Bytes big(8 << 20, 0x5A);
    // A plain bool is enough, because it is read only after the join.
    bool result = false;
    std::thread writer([&] { result = conn.Write(big.data(), big.size(), &stop); });
    // Time for the writer to fill the socket and enter its retry loop before the stop is raised.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const auto t = Clock::now();
    __atomic_store_n(&stop, true, __ATOMIC_RELEASE);
    writer.join();
    EXPECT_TRUE(result);
    EXPECT_LT(MsSince(t), 1000);
    // The run was cut: the connection is closed, so the peer sees its end right after the cut bytes.
    EXPECT_FALSE(conn.connected);
    EXPECT_EQ(conn.fd, -1);
    bool closed = false;
    // The bytes buffered before the cut can still be read after the close. There must be some, but
    // fewer than were offered.
    const Bytes got = ReadUntilClosed(peer, 3000, closed);
    EXPECT_TRUE(closed);
    EXPECT_GT(got.size(), 0u);
    EXPECT_LT(got.size(), big.size());
    close(peer);
}

// A peer that reads slowly keeps filling the socket: the writer waits for room each time, every byte arrives
// in order, and flow control that the peer resolves within the retry interval logs no error.
TEST(SocketConnectionTest, SlowPeerGetsEveryByteWithoutErrorLines) {
    const std::string name = UniqueName("slow");
    AbstractListener listener(name);
    SocketConnection conn;
    ASSERT_TRUE(conn.Connect(name.c_str()));
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    Bytes big(2 << 20);
    // The first term repeats every 256 bytes, and the second adds one for each 64 KiB block, so
    // swapped blocks do not look alike: byte 0 is 0, while byte 65536 is 1.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + (i >> 16));
    Bytes got;
    std::thread reader([&] {
        uint8_t buf[16384];
        while (got.size() < big.size()) {
            // Waits at most three seconds for data, so a writer that stalls ends the test with a
            // size mismatch instead of hanging it.
            pollfd p = {peer, POLLIN, 0};
            if (poll(&p, 1, 3000) != 1) break;
            const ssize_t n = read(peer, buf, sizeof(buf));
            if (n <= 0) break;
            got.insert(got.end(), buf, buf + n);
            // Slows the reader down. At 16 KiB a read at most, 2 MiB needs 128 reads or more, each
            // followed by this pause, which lets the socket fill up again and again.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    mdmi_platform::ScopedLogCapture capture;
    const bool written = conn.Write(big.data(), big.size(), nullptr);
    // The reader owns got until it has ended, so the comparison has to wait for this join.
    reader.join();
    EXPECT_TRUE(written);
    EXPECT_TRUE(got == big) << "got " << got.size() << " of " << big.size() << " bytes";
    for (const auto& record : capture.Take())
        EXPECT_NE(record.priority, ANDROID_LOG_ERROR) << record.text;
    close(peer);
}

TEST(SocketConnectionTest, MessageCompletesOverSeveralReads) {
    const std::string name = UniqueName("parts");
    AbstractListener listener(name);
    SocketConnection conn;
    ASSERT_TRUE(conn.Connect(name.c_str()));
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    Bytes payload(100);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i);
    const Bytes frame = Frame(0x75, 0x58, payload);
    MCPInfo info;
    // The frame is 110 bytes: 4 of header magic, 2 of type, 4 of length and 100 of payload. The
    // cuts at 10 and 60 give the bare header, then 50 payload bytes, then the last 50.
    const Bytes pieces[] = {Bytes(frame.begin(), frame.begin() + 10), Bytes(frame.begin() + 10, frame.begin() + 60),
                            Bytes(frame.begin() + 60, frame.end())};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(WriteAll(peer, pieces[i]));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(conn.ReadToBuffer());
        // The message builds up over the calls, so each round passes the same connection and the
        // same info. Only the third call has the whole payload and reports success.
        EXPECT_EQ(MCPHandler::ProcessFromBuffer(conn, info, nullptr), i == 2) << "call " << i;
    }
    EXPECT_EQ(info.type, MCP_TYPE_RESPONSE);
    EXPECT_EQ(Bytes(info.data, info.data + info.length), payload);
    // Nothing may stay behind, or the next header search would start on leftovers of this frame.
    EXPECT_EQ(conn.rxQueue.Size(), 0u);
    close(peer);
}

TEST(MCPTransmitterTest, SendsFramesAndAssemblesAResponseArrivingInParts) {
    const std::string name = UniqueName("response");
    AbstractListener listener(name);
    // The constructor already connects, which is why Accept can follow without a Send.
    MCPTransmitter tx(name.c_str());
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    const Bytes request = {'r', 'e', 'q'};
    const Bytes answer = Frame(0x75, 0x58, Bytes(40, 0x33));
    // The server needs its own thread, because Send does not return until the answer is complete.
    std::thread server([&] {
        EXPECT_EQ(ReadBytes(peer, 13), Frame(0x75, 0x57, request));
        // The answer is 50 bytes long. The first 20 hold the 10 header bytes and 10 of the 40
        // payload bytes, so Send has to keep waiting through the pause with a message it knows is
        // unfinished.
        WriteAll(peer, Bytes(answer.begin(), answer.begin() + 20));
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        WriteAll(peer, Bytes(answer.begin() + 20, answer.end()));
    });
    MCPInfo req;
    req.SetData(MCP_TYPE_REQUEST, request.size(), request.data(), false);
    MCPInfo* response = nullptr;
    EXPECT_TRUE(tx.Send(req, &response, nullptr));
    server.join();
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->type, MCP_TYPE_RESPONSE);
    EXPECT_EQ(Bytes(response->data, response->data + response->length), Bytes(40, 0x33));
    // The caller owns the response that Send hands out.
    delete response;
    close(peer);
}

// A stopped exchange that wanted a response has none to give: it fails, whether the stop came before the
// request went out or while the answer was awaited. Without a response wanted a stop still counts as sent.
TEST(MCPTransmitterTest, StoppedExchangeWantingAResponseFails) {
    const std::string name = UniqueName("stopresp");
    AbstractListener listener(name);
    MCPTransmitter tx(name.c_str());
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    const Bytes request = {'q'};
    MCPInfo req;
    req.SetData(MCP_TYPE_REQUEST, request.size(), request.data(), false);
    const struct {
        const char* name;
        bool stopBefore;
        bool wantResponse;
        bool result;
    } cases[] = {
        {"stop raised before the request", true, true, false},
        {"stop raised while waiting for the answer", false, true, false},
        {"stop raised, no response wanted", true, false, true},
    };
    // The cases share one connection. A stop raised before the request must leave no bytes on it,
    // so the second case reads exactly its own request.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        volatile bool stop = c.stopBefore;
        std::thread stopper([&] {
            if (c.stopBefore) return;
            // Reading the full 11 bytes, 10 of header and 1 of payload, before raising the flag
            // makes sure that the stop falls in the wait for the answer.
            EXPECT_EQ(ReadBytes(peer, 11), Frame(0x75, 0x57, request));  // the peer reads and never answers
            __atomic_store_n(&stop, true, __ATOMIC_RELEASE);
        });
        // The pointer starts out non-null, so finding null afterwards proves that Send cleared it.
        MCPInfo placeholder;
        MCPInfo* response = &placeholder;
        const auto t = Clock::now();
        EXPECT_EQ(tx.Send(req, c.wantResponse ? &response : nullptr, &stop), c.result);
        stopper.join();
        EXPECT_LT(MsSince(t), 2000);
        if (c.wantResponse) {
            EXPECT_EQ(response, nullptr);
        }
    }
    close(peer);
}

class SocatTest : public testing::Test {
protected:
    // Skipping leaves m_dir empty, and TearDown, which runs even then, takes that as nothing to
    // remove.
    void SetUp() override {
        m_socat = FindSocat();
        if (m_socat.empty()) GTEST_SKIP() << "socat is not installed (apt-get install socat); peer tests skipped";
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char dir[] = "/tmp/mdmi_socat_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
    }
    void TearDown() override {
        if (!m_dir.empty()) {
            // The file goes first, because rmdir only removes an empty directory. If no file was
            // written, the failed remove does no harm.
            std::remove((m_dir + "/out.bin").c_str());
            rmdir(m_dir.c_str());
        }
    }
    std::string m_socat;
    std::string m_dir;
};

TEST_F(SocatTest, PeerReceivesTheFramesByteForByte) {
    const std::string name = UniqueName("socat");
    const std::string file = m_dir + "/out.bin";
    SocatSink sink(m_socat, name, file);
    ASSERT_TRUE(sink.started());
    // socat is a separate process and needs time to bind its name; connecting earlier would be
    // refused.
    ASSERT_TRUE(WaitForAbstractListener(name)) << "socat did not listen on @" << name;

    Bytes expected;
    {
        MCPTransmitter tx(name.c_str());
        // From the smallest payload to the largest allowed, with one just over 64 KiB.
        const size_t sizes[] = {1, 64, 1024, 65536 + 50, 0x20000};
        for (size_t n : sizes) {
            Bytes payload(n);
            // The pattern depends on the size as well, so payloads start differently: byte 0 is 1
            // for size 1 and 64 for size 64.
            for (size_t i = 0; i < n; ++i) payload[i] = static_cast<uint8_t>(i * 31 + n);
            MCPInfo info;
            info.SetData(MCP_TYPE_TRAP, payload.size(), payload.data(), false);
            ASSERT_TRUE(tx.Send(info, nullptr, nullptr)) << n;
            const Bytes frame = TrapFrame(payload);
            expected.insert(expected.end(), frame.begin(), frame.end());
        }
        // A dropped message writes nothing.
        MCPInfo dropped;
        const uint8_t x = 1;
        dropped.SetData(static_cast<MCP_TYPE>(4), 1, &x, false);
        EXPECT_TRUE(tx.Send(dropped, nullptr, nullptr));
    }  // closing the socket ends socat
    // The file is read only after socat has ended, since until then some of its output may still
    // be missing.
    ASSERT_TRUE(sink.WaitExit()) << "socat did not end after the connection closed";
    const Bytes got = ReadFile(file);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}

TEST_F(SocatTest, PeerThatGoesAwayFailsSendAfterFiveReconnects) {
    const std::string name = UniqueName("gone");
    const std::string file = m_dir + "/out.bin";
    SocatSink sink(m_socat, name, file);
    ASSERT_TRUE(WaitForAbstractListener(name));
    MCPTransmitter tx(name.c_str());
    const Bytes payload(32, 0x21);
    MCPInfo info;
    info.SetData(MCP_TYPE_TRAP, payload.size(), payload.data(), false);
    ASSERT_TRUE(tx.Send(info, nullptr, nullptr));
    EXPECT_TRUE(tx.CheckValid());

    sink.Kill();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(tx.CheckValid());
    mdmi_platform::ScopedLogCapture capture;
    const auto t = Clock::now();
    EXPECT_FALSE(tx.Send(info, nullptr, nullptr));
    const long ms = MsSince(t);
    // Refused connections fail at once, so five of them take this long only if Send pauses between
    // attempts. The upper limit shows that it does give up.
    EXPECT_GE(ms, 450);
    EXPECT_LT(ms, 2000);
    const auto logs = capture.Take();
    EXPECT_EQ(CountLogs(logs, ANDROID_LOG_ERROR, "Reconnect to [" + name + "] failed."), 5u);
    // The broken socket fails on the first piece of the frame.
    EXPECT_EQ(CountLogs(logs, ANDROID_LOG_ERROR, "MCPHandler::WriteToConnection (HEADER_MAGIC) failed!"), 6u);
}

TEST(MCPTransmitterTest, ReconnectsToAServerThatCameBack) {
    const std::string name = UniqueName("back");
    // Held by pointer so that it can be destroyed in the middle of the test. An abstract name is
    // free again once its socket is closed, which lets the second listener take it.
    auto first = std::make_unique<AbstractListener>(name);
    MCPTransmitter tx(name.c_str());
    int peer = first->Accept();
    ASSERT_GE(peer, 0);
    // Closing the listener alone would leave the accepted connection working, so the peer's end is
    // closed as well.
    close(peer);
    first.reset();
    AbstractListener second(name);
    ASSERT_TRUE(second.ok());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const Bytes payload = {9, 8, 7};
    MCPInfo info;
    info.SetData(MCP_TYPE_TRAP, payload.size(), payload.data(), false);
    // The broken socket fails the first write; the reconnect reaches the new server.
    EXPECT_TRUE(tx.Send(info, nullptr, nullptr));
    peer = second.Accept();
    ASSERT_GE(peer, 0);
    // The new server gets all 13 bytes from the header magic on, so the frame was sent again from
    // its start after the reconnect.
    EXPECT_EQ(ReadBytes(peer, 13), TrapFrame(payload));
    close(peer);
}

}  // namespace
