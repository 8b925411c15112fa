// MCP frames, the message record and the byte queue: byte-exact writing, header search with
// resynchronisation, and the queue's space accounting.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TransportTestSupport.h"
#include "libmdmonitor/transport/DataQueue.h"
#include "libmdmonitor/transport/MCPHandler.h"
#include "libmdmonitor/transport/MCPInfo.h"

using namespace libmdmonitor;
using transport_test::Bytes;
using transport_test::Frame;

namespace {

const Bytes kMagic = {0xAE, 0xCD, 0xE8, 0xF4};

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(MCPInfoTest, SetDataCopiesBorrowsAndCaps) {
    const uint8_t bytes[3] = {1, 2, 3};
    MCPInfo info;
    EXPECT_EQ(info.type, 0u);
    EXPECT_EQ(info.length, 0u);
    EXPECT_EQ(info.data, nullptr);

    info.SetData(MCP_TYPE_TRAP, 3, bytes, true);
    ASSERT_NE(info.data, nullptr);
    EXPECT_NE(info.data, bytes);
    EXPECT_TRUE(info.ownsData);
    EXPECT_EQ(Bytes(info.data, info.data + 3), Bytes({1, 2, 3}));

    info.SetData(MCP_TYPE_REQUEST, 3, bytes, false);
    EXPECT_EQ(info.data, bytes);
    EXPECT_FALSE(info.ownsData);

    // A header whose payload is still to come; the length is capped at the largest payload.
    info.SetData(MCP_TYPE_RESPONSE, 0x30000, nullptr, true);
    EXPECT_EQ(info.length, 0x20000u);
    EXPECT_EQ(info.data, nullptr);

    info.Reset();
    EXPECT_EQ(info.type, 0u);
    EXPECT_EQ(info.length, 0u);
}

// The new payload may be the record's own: it is read before the old buffer goes (AddressSanitizer reports
// the read of a freed buffer otherwise).
TEST(MCPInfoTest, SetDataFromItsOwnPayload) {
    const uint8_t bytes[4] = {1, 2, 3, 4};
    MCPInfo info;
    info.SetData(MCP_TYPE_TRAP, 4, bytes, true);
    info.SetData(MCP_TYPE_REQUEST, 4, info.data, true);
    EXPECT_EQ(info.type, MCP_TYPE_REQUEST);
    ASSERT_EQ(info.length, 4u);
    EXPECT_TRUE(info.ownsData);
    EXPECT_EQ(Bytes(info.data, info.data + 4), Bytes({1, 2, 3, 4}));

    info.SetData(MCP_TYPE_TRAP, 2, info.data + 2, true);
    ASSERT_EQ(info.length, 2u);
    EXPECT_EQ(Bytes(info.data, info.data + 2), Bytes({3, 4}));

    // Borrowing the record's own bytes would point at what it is about to free: it keeps a copy instead.
    info.SetData(MCP_TYPE_RESPONSE, 1, info.data + 1, false);
    ASSERT_EQ(info.length, 1u);
    EXPECT_TRUE(info.ownsData);
    EXPECT_EQ(info.data[0], 4);
}

TEST(MCPHandlerTest, MagicsAndLengths) {
    MCP_TYPE type = MCP_TYPE_UNDEFINED;
    EXPECT_TRUE(MCPHandler::IsHeaderMagic(kMagic.data()));
    EXPECT_FALSE(MCPHandler::IsHeaderMagic(nullptr));
    const struct {
        uint8_t magic[2];
        bool valid;
        MCP_TYPE type;
    } cases[] = {
        {{0x75, 0x57}, true, MCP_TYPE_REQUEST},
        {{0x75, 0x58}, true, MCP_TYPE_RESPONSE},
        {{0xAC, 0xCA}, true, MCP_TYPE_TRAP},
        {{0xCA, 0xAC}, false, MCP_TYPE_UNDEFINED},
        {{0x57, 0x75}, false, MCP_TYPE_UNDEFINED},
    };
    for (const auto& c : cases) {
        type = MCP_TYPE_UNDEFINED;
        EXPECT_EQ(MCPHandler::IsTypeMagic(c.magic, type), c.valid);
        if (c.valid) {
            EXPECT_EQ(type, c.type);
            const uint8_t* m = MCPHandler::GetTypeMagic(c.type);
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m[0], c.magic[0]);
            EXPECT_EQ(m[1], c.magic[1]);
        }
    }
    EXPECT_EQ(MCPHandler::GetTypeMagic(static_cast<MCP_TYPE>(0)), nullptr);
    EXPECT_EQ(MCPHandler::GetTypeMagic(static_cast<MCP_TYPE>(4)), nullptr);
    EXPECT_FALSE(MCPHandler::IsPayloadLenValid(0));
    EXPECT_TRUE(MCPHandler::IsPayloadLenValid(1));
    EXPECT_TRUE(MCPHandler::IsPayloadLenValid(0x20000));
    EXPECT_FALSE(MCPHandler::IsPayloadLenValid(0x20001));
}

// Writing into a queue: the frame bytes, or nothing at all for messages that are dropped.
TEST(MCPHandlerTest, WriteToBufferFramesOrDrops) {
    const uint8_t payload[3] = {'a', 'b', 'c'};
    char zeroLengthLog[96];
    std::snprintf(zeroLengthLog, sizeof(zeroLengthLog), "Do not need to cmd. data = [%p], len = [0]",
                  static_cast<const void*>(payload));
    struct Case {
        const char* name;
        uint32_t type;
        size_t length;
        const uint8_t* data;
        bool stop;
        Bytes expected;
        const char* log;  // the error that explains a drop
    };
    const Case cases[] = {
        {"trap", 3, 3, payload, false, Frame(0xAC, 0xCA, {'a', 'b', 'c'}), nullptr},
        {"request", 1, 3, payload, false, Frame(0x75, 0x57, {'a', 'b', 'c'}), nullptr},
        {"response", 2, 1, payload, false, Frame(0x75, 0x58, {'a'}), nullptr},
        {"type 4", 4, 3, payload, false, {}, "Undefined type! type = [4]. DROP."},
        {"type 0", 0, 3, payload, false, {}, "Undefined type! type = [0]. DROP."},
        {"no payload", 3, 3, nullptr, false, {}, "Do not need to cmd. data = [(nil)], len = [3]"},
        {"zero length", 3, 0, payload, false, {}, zeroLengthLog},
        {"stopped", 3, 3, payload, true, {}, nullptr},
    };
    transport_test::VerboseMonitorLog verbose;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mdmi_platform::ScopedLogCapture capture;
        DataQueue q;
        MCPInfo info;
        info.SetData(static_cast<MCP_TYPE>(c.type), c.length, c.data, false);
        volatile bool stop = c.stop;
        EXPECT_TRUE(MCPHandler::WriteToBuffer(q, info, &stop));
        EXPECT_EQ(Bytes(q.Front(), q.Front() + q.Size()), c.expected);
        const auto logs = capture.Take();
        if (c.log) {
            EXPECT_EQ(transport_test::CountLogs(logs, ANDROID_LOG_ERROR, c.log), 1u);
        }
        EXPECT_EQ(transport_test::CountLogs(logs, ANDROID_LOG_DEBUG, "MCPHandler::WriteToBuffer done"),
                  c.expected.empty() ? 0u : 1u);
    }
}

TEST(MCPHandlerTest, WriteToBufferFailsWhenThePayloadDoesNotFit) {
    mdmi_platform::ScopedLogCapture capture;
    transport_test::VerboseMonitorLog verbose;
    DataQueue q;
    std::vector<uint8_t> filler(DataQueue::kCapacity - 20, 0x55);
    ASSERT_TRUE(q.Push(filler.data(), filler.size()));
    std::vector<uint8_t> payload(100, 1);
    MCPInfo info;
    info.SetData(MCP_TYPE_TRAP, payload.size(), payload.data(), false);
    EXPECT_FALSE(MCPHandler::WriteToBuffer(q, info, nullptr));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor", "MCPHandler::WriteToConnection (Data) failed!"));
}

// Header search over received bytes: what is found, and how many bytes are left behind.
TEST(MCPHandlerTest, ProcessFromBufferResynchronises) {
    const Bytes abc = {'a', 'b', 'c'};
    const Bytes valid = Frame(0xAC, 0xCA, {'x', 'y'});
    struct Case {
        const char* name;
        Bytes input;
        bool found;
        uint32_t type;
        Bytes payload;
        const char* log;
    };
    const Case cases[] = {
        {"one skipped byte", Cat({{0x00}, kMagic, {0x75, 0x57, 0x03, 0x00, 0x00, 0x00}, abc}), true, 1, abc,
         "Not magic header. Pop(1). Read data:"},
        {"bad type magic resumes after the header magic", Cat({kMagic, {0x11, 0x22}, valid}), true, 3, {'x', 'y'},
         "Type magic is invalid! Read data:"},
        {"length 0 resumes inside the length field", Cat({kMagic, {0x75, 0x57, 0, 0, 0, 0}, valid}), true, 3,
         {'x', 'y'}, "Command length is invalid! len = [0]"},
        // A header magic inside a rejected header is where the real one starts: a scan that skips the whole
        // rejected field misses it.
        {"header magic as the type magic", Cat({kMagic, {0xAE, 0xCD, 0xE8, 0xF4, 0xAC, 0xCA, 0x02, 0, 0, 0, 'x', 'y'}}),
         true, 3, {'x', 'y'}, "Type magic is invalid! Read data:"},
        {"header magic as the length", Cat({kMagic, {0x75, 0x57}, valid}), true, 3, {'x', 'y'},
         "Command length is invalid! len = [4108897710]"},
        {"length 0x20001 rejected", Cat({kMagic, {0x75, 0x58, 0x01, 0x00, 0x02, 0x00}, valid}), true, 3, {'x', 'y'},
         "Command length is invalid! len = [131073]"},
        {"largest length accepted", Cat({kMagic, {0x75, 0x58, 0x00, 0x00, 0x02, 0x00}, Bytes(0x20000, 7)}), true, 2,
         Bytes(0x20000, 7), nullptr},
        {"nine bytes never make a header", Cat({kMagic, {0xAC, 0xCA, 0x01, 0x00, 0x00}}), false, 0, {},
         "MCPHandler::SearchHeader failed!"},
        {"payload not complete", Cat({kMagic, {0xAC, 0xCA, 0x05, 0x00, 0x00, 0x00}, abc}), false, 0, {},
         "Data size [3] < Payload length [5]."},
        {"garbage only", Bytes(40, 0x42), false, 0, {}, "No Header in current buffer."},
    };
    transport_test::VerboseMonitorLog verbose;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mdmi_platform::ScopedLogCapture capture;
        MCPInfo info;
        EXPECT_EQ(MCPHandler::ProcessFromBuffer(c.input.data(), c.input.size(), info, nullptr), c.found);
        if (c.found) {
            EXPECT_EQ(info.type, c.type);
            ASSERT_EQ(info.length, c.payload.size());
            EXPECT_EQ(Bytes(info.data, info.data + info.length), c.payload);
        }
        if (c.log) {
            EXPECT_TRUE(capture.Contains(ANDROID_LOG_DEBUG, "libmdmonitor", c.log)) << c.log;
        }
    }
}

TEST(MCPHandlerTest, SearchHeaderKeepsShortTailAndConsumesGarbage) {
    DataQueue q;
    // Garbage, then the first nine bytes of a header: the garbage goes, the nine bytes wait for more.
    const Bytes input = Cat({Bytes(5, 0x00), kMagic, {0xAC, 0xCA, 0x02, 0x00, 0x00}});
    ASSERT_TRUE(q.Push(input.data(), input.size()));
    MCPInfo info;
    EXPECT_FALSE(MCPHandler::SearchHeader(info, q));
    EXPECT_EQ(q.Size(), 9u);
    const uint8_t rest[3] = {0x00, 'h', 'i'};
    ASSERT_TRUE(q.Push(rest, sizeof(rest)));
    EXPECT_TRUE(MCPHandler::SearchHeader(info, q));
    EXPECT_EQ(info.type, MCP_TYPE_TRAP);
    EXPECT_EQ(info.length, 2u);
    EXPECT_EQ(info.data, nullptr);
    EXPECT_EQ(Bytes(q.Front(), q.Front() + q.Size()), Bytes({'h', 'i'}));
}

TEST(MCPHandlerTest, ProcessFromBufferRefusesWhatAQueueCouldNotHold) {
    transport_test::VerboseMonitorLog verbose;
    const Bytes huge = Cat({Frame(0xAC, 0xCA, {1}), Bytes(DataQueue::kCapacity, 0)});
    const struct {
        const uint8_t* data;
        size_t len;
        const char* log;
    } cases[] = {
        {nullptr, 10, "ProcessFromBuffer dataQ.Push false"},
        {huge.data(), huge.size(), "ProcessFromBuffer dataQ.Push false"},
        {huge.data(), 0, "dataQ size is 0."},
    };
    for (const auto& c : cases) {
        mdmi_platform::ScopedLogCapture capture;
        MCPInfo info;
        EXPECT_FALSE(MCPHandler::ProcessFromBuffer(c.data, c.len, info, nullptr));
        EXPECT_TRUE(capture.Contains(ANDROID_LOG_DEBUG, "libmdmonitor", c.log)) << c.log;
    }
    MCPInfo info;
    EXPECT_TRUE(MCPHandler::ProcessFromBuffer(huge.data(), DataQueue::kCapacity, info, nullptr));
    EXPECT_EQ(info.length, 1u);
}

TEST(MCPHandlerTest, StopFlagEndsProcessing) {
    const Bytes frame = Frame(0xAC, 0xCA, {1});
    volatile bool stop = true;
    MCPInfo info;
    EXPECT_FALSE(MCPHandler::ProcessFromBuffer(frame.data(), frame.size(), info, &stop));
    EXPECT_EQ(info.length, 0u);
}

TEST(DataQueueTest, PushFailsWhenFullAndPopCompacts) {
    DataQueue q;
    std::vector<uint8_t> bytes(0x3FFF8);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    ASSERT_TRUE(q.Push(bytes.data(), bytes.size()));
    EXPECT_EQ(q.SpaceSize(), 8u);
    const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_FALSE(q.Push(ten, sizeof(ten)));
    EXPECT_EQ(q.Size(), 0x3FFF8u);

    // The held bytes ended beyond the middle: the pop moves the rest to the front.
    q.Pop(0x30000);
    EXPECT_EQ(q.Size(), 0xFFF8u);
    EXPECT_EQ(q.SpaceSize(), DataQueue::kCapacity - 0xFFF8u);
    EXPECT_EQ(q.Front()[0], bytes[0x30000]);
    EXPECT_TRUE(q.Push(ten, sizeof(ten)));
    EXPECT_EQ(q.Front()[q.Size() - 1], 10);
    EXPECT_EQ(Bytes(q.Front(), q.Front() + 0xFFF8), Bytes(bytes.begin() + 0x30000, bytes.end()));
}

// After a pop that left space before the held bytes, a push that does not fit behind them moves them to the
// front first; one that fits behind them does not need to. Either way the bytes keep their order.
TEST(DataQueueTest, PushMovesTheHeldBytesToTheFrontWhenTheTailIsShort) {
    const struct {
        size_t push;
        bool fits;
    } cases[] = {
        {DataQueue::kCapacity - 0x100, true},  // ends exactly at the end of the buffer
        {DataQueue::kCapacity - 0xF0, true},   // only fits after the move: fills the queue
        {DataQueue::kCapacity - 0xF0 + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.push);
        DataQueue q;
        Bytes head(0x100);
        for (size_t i = 0; i < head.size(); ++i) head[i] = static_cast<uint8_t>(i);
        ASSERT_TRUE(q.Push(head.data(), head.size()));
        q.Pop(0x10);
        Bytes tail(c.push);
        for (size_t i = 0; i < tail.size(); ++i) tail[i] = static_cast<uint8_t>(i * 13 + 5);
        EXPECT_EQ(q.Push(tail.data(), tail.size()), c.fits);
        Bytes expected(head.begin() + 0x10, head.end());
        if (c.fits) expected.insert(expected.end(), tail.begin(), tail.end());
        ASSERT_EQ(q.Size(), expected.size());
        EXPECT_TRUE(Bytes(q.Front(), q.Front() + q.Size()) == expected);
    }
}

TEST(DataQueueTest, PopDefersCompactionAndPushMovesWhenTheTailIsShort) {
    DataQueue q;
    std::vector<uint8_t> bytes(0x100, 0xAB);
    ASSERT_TRUE(q.Push(bytes.data(), bytes.size()));
    q.Pop(0x10);
    // Held bytes ended below the middle: nothing moved, the space before start is not counted.
    EXPECT_EQ(q.SpaceSize(), DataQueue::kCapacity - 0x100);
    q.Pop(0);  // a zero pop compacts
    EXPECT_EQ(q.SpaceSize(), DataQueue::kCapacity - 0xF0);

    DataQueue r;
    std::vector<uint8_t> big(DataQueue::kCapacity - 4, 0x11);
    ASSERT_TRUE(r.Push(big.data(), big.size()));
    r.Pop(DataQueue::kCapacity / 2 - 100);  // ends below nothing: compacts (old end beyond the middle)
    const uint8_t more[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_TRUE(r.Push(more, sizeof(more)));
    EXPECT_EQ(r.Size(), big.size() - (DataQueue::kCapacity / 2 - 100) + 8);

    // Popping everything empties and rewinds; IncSize never claims more than the free tail.
    r.Pop(r.Size() + 5);
    EXPECT_EQ(r.Size(), 0u);
    EXPECT_EQ(r.SpaceSize(), DataQueue::kCapacity);
    r.IncSize(DataQueue::kCapacity + 100);
    EXPECT_EQ(r.Size(), DataQueue::kCapacity);
    EXPECT_EQ(r.SpaceSize(), 0u);
    EXPECT_FALSE(r.Push(nullptr, 1));
    EXPECT_TRUE(r.Push(more, 0));
}

}  // namespace
