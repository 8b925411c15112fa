// MCP framing: a stream through the handler and the data queue, whole and in fuzzed chunks. Beyond not
// crashing: chunking does not change the messages read, the one-buffer parse reads the first of them, and
// messages written with WriteToBuffer are read back exactly, with any bytes in between.
#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

#include "common/FuzzSupport.h"
#include "libmdmonitor/transport/DataQueue.h"
#include "libmdmonitor/transport/MCPHandler.h"
#include "libmdmonitor/transport/SocketConnection.h"

using namespace libmdmonitor;

namespace {

// Owns a copy of the payload, so lists from separate reads can be compared after their connections
// are gone.
struct Message {
    MCP_TYPE type;
    std::vector<uint8_t> payload;
    bool operator==(const Message& o) const { return type == o.type && payload == o.payload; }
};

// Reads every message the queue completes now.
void Drain(SocketConnection& conn, MCPInfo& info, std::vector<Message>& out) {
    // Reset follows only a completed message. When the call returns false, info keeps whatever it
    // holds for the next chunk, so the caller must pass the same conn and info throughout a
    // stream.
    while (MCPHandler::ProcessFromBuffer(conn, info, nullptr)) {
        FUZZ_CHECK(info.length <= MCP_MAX_PAYLOAD_LEN, "payload of %zu bytes", info.length);
        out.push_back({info.type, std::vector<uint8_t>(info.data, info.data + info.length)});
        info.Reset();
    }
}

// An empty chunk list pushes the stream in one piece, and a list that runs out leaves the
// remainder as the last piece. For 1000 bytes and chunks 300 and 200, the pushes are 300, 200 and
// 500.
std::vector<Message> ReadChunked(const std::vector<uint8_t>& stream, const std::vector<size_t>& chunks) {
    SocketConnection conn;
    MCPInfo info;
    std::vector<Message> out;
    size_t at = 0, next = 0;
    while (at < stream.size()) {
        size_t n = next < chunks.size() ? chunks[next++] : stream.size() - at;
        // Cuts an oversized chunk to what is left, so at never passes the end and the subtraction
        // cannot wrap.
        if (n > stream.size() - at) n = stream.size() - at;
        FUZZ_CHECK(conn.rxQueue.Push(stream.data() + at, n), "queue refused %zu bytes", n);
        at += n;
        Drain(conn, info, out);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    std::vector<uint8_t> stream;
    std::vector<Message> written;
    bool clean = true;  // no bytes between the written messages
    const bool build = in.ConsumeBool();
    if (build) {
        // Messages written by the handler, with fuzzed bytes between some of them.
        DataQueue q;
        while (in.remaining_bytes() > 0 && written.size() < 16) {
            const MCP_TYPE type = static_cast<MCP_TYPE>(in.ConsumeIntegralInRange<uint32_t>(1, 3));
            std::vector<uint8_t> payload = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(1, 600));
            // ConsumeBytes returns fewer bytes than asked for when the input runs out, possibly
            // none once the numbers before it have used up the rest.
            if (payload.empty()) break;
            MCPInfo info;
            info.SetData(type, payload.size(), payload.data(), true);
            FUZZ_CHECK(MCPHandler::WriteToBuffer(q, info, nullptr), "write of %zu bytes", payload.size());
            written.push_back({type, payload});
            if (in.ConsumeBool()) {
                std::vector<uint8_t> junk = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 16));
                // A drawn length of zero adds nothing to the stream, so the strict comparison
                // below still applies.
                if (!junk.empty()) clean = false;
                FUZZ_CHECK(q.Push(junk.data(), junk.size()) || junk.empty(), "junk");
            }
        }
        // Copied out because q ends with this block.
        stream.assign(q.Front(), q.Front() + q.Size());
    } else {
        stream = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 8192));
    }
    // Cut points come from the input left after the stream was drawn; with none left, both reads
    // below are the same.
    std::vector<size_t> chunks;
    while (in.remaining_bytes() > 0 && chunks.size() < 64) chunks.push_back(in.ConsumeIntegralInRange<size_t>(1, 700));

    const std::vector<Message> whole = ReadChunked(stream, {});
    const std::vector<Message> chunked = ReadChunked(stream, chunks);
    FUZZ_CHECK(whole == chunked, "%zu messages whole, %zu in chunks", whole.size(), chunked.size());
    // Bytes in between could themselves look like part of a message, so the full list is compared
    // only without them.
    if (build && clean) FUZZ_CHECK(whole == written, "%zu written, %zu read", written.size(), whole.size());
    // Junk is only ever added after a message, so the first one starts at the front of the stream
    // and must survive whatever follows it.
    if (build && !written.empty() && stream.size() >= MCP_HEADER_LEN)
        FUZZ_CHECK(!whole.empty() && whole.front() == written.front(), "the first message is lost");

    MCPInfo first;
    if (!stream.empty() && MCPHandler::ProcessFromBuffer(stream.data(), stream.size(), first, nullptr)) {
        FUZZ_CHECK(!whole.empty(), "a message found in one buffer, none in the queue");
        FUZZ_CHECK(first.type == whole.front().type &&
                       std::vector<uint8_t>(first.data, first.data + first.length) == whole.front().payload,
                   "the one-buffer parse reads another first message");
    } else {
        // Together with the branch above, this makes both parsers agree on whether a non-empty
        // stream holds a message at all.
        FUZZ_CHECK(whole.empty() || stream.empty(), "the queue found a message the one-buffer parse did not");
    }
    return 0;
}
