#include "libmdmonitor/transport/MCPHandler.h"

#include <cstring>

#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/transport/LittleEndian.h"
#include "libmdmonitor/transport/SocketConnection.h"
#include "libmdmonitor/transport/StopFlag.h"
#include "libmdmonitor/transport/Transmitter.h"

namespace libmdmonitor {

namespace {

constexpr uint8_t kHeaderMagicBytes[4] = {0xAE, 0xCD, 0xE8, 0xF4};

bool StopFlagOn(const volatile bool* stop) {
    if (!IsStopRequested(stop)) return false;
    MDM_LOGD("Stop flag is ON.");
    return true;
}

enum class WriteOutcome { kReady, kDropped, kStopped };

struct Piece {
    const uint8_t* bytes;
    size_t n;
    const char* failure;
};

// At most two payload pieces (a record that wraps around the ring) behind the three header pieces.
constexpr int kMaxPayloadPieces = 2;
constexpr int kMaxPieces = 3 + kMaxPayloadPieces;

// The pieces of a frame in writing order; lenBytes holds the encoded length. Messages that are not written
// (no payload, bad type or length, stop flag) are reported as such.
WriteOutcome PrepareMessage(MCP_TYPE type, const iovec* payload, int payloadCount, volatile bool* stop,
                            uint8_t (&lenBytes)[4], Piece (&pieces)[kMaxPieces], int& count) {
    size_t total = 0;
    for (int i = 0; i < payloadCount; ++i) total += payload[i].iov_len;
    const void* first = payloadCount > 0 ? payload[0].iov_base : nullptr;
    if (first == nullptr || total == 0 || payloadCount > kMaxPayloadPieces) {
        MDM_LOGE("Do not need to cmd. data = [%p], len = [%zu]", first, total);
        return WriteOutcome::kDropped;
    }
    if (StopFlagOn(stop)) return WriteOutcome::kStopped;
    const uint8_t* typeMagic = MCPHandler::GetTypeMagic(type);
    if (typeMagic == nullptr) {
        MDM_LOGE("Undefined type! type = [%d]. DROP.", static_cast<int>(type));
        return WriteOutcome::kDropped;
    }
    if (!MCPHandler::IsPayloadLenValid(total)) {
        MDM_LOGE("Payload length is invalid! len = [%u]. DROP.", static_cast<uint32_t>(total));
        return WriteOutcome::kDropped;
    }
    PutLE32(lenBytes, static_cast<uint32_t>(total));
    pieces[0] = {kHeaderMagicBytes, 4, "MCPHandler::WriteToConnection (HEADER_MAGIC) failed!"};
    pieces[1] = {typeMagic, 2, "MCPHandler::WriteToConnection (TYPE_Magic) failed!"};
    pieces[2] = {lenBytes, 4, "MCPHandler::WriteToConnection (Len) failed!"};
    count = 3;
    for (int i = 0; i < payloadCount; ++i)
        pieces[count++] = {static_cast<const uint8_t*>(payload[i].iov_base), payload[i].iov_len,
                           "MCPHandler::WriteToConnection (Data) failed!"};
    return WriteOutcome::kReady;
}

// The payload of a whole message as one piece.
iovec OnePiece(const MCPInfo& info) {
    return {info.data, info.length};
}

struct HeaderScan {
    size_t consumed = 0;  // bytes that go: skipped garbage and, when found, the header itself
    bool found = false;
    MCP_TYPE type = MCP_TYPE_UNDEFINED;
    uint32_t length = 0;
};

// Resynchronising header search over held bytes: one byte at a time past a bad header magic, past the header
// magic for a bad type magic, past the type magic for a bad length. A header is only read when all ten of its
// bytes are held.
HeaderScan ScanForHeader(const uint8_t* p, size_t size) {
    MDM_LOGD("MCPHandler::SearchHeader");
    HeaderScan scan;
    while (size - scan.consumed >= MCP_HEADER_LEN) {
        const uint8_t* at = p + scan.consumed;
        if (!MCPHandler::IsHeaderMagic(at)) {
            MDM_LOGD("Not magic header. Pop(1). Read data:");
            scan.consumed += 1;
            continue;
        }
        scan.consumed += 4;
        MDM_LOGD("Magic header is found.");
        MCP_TYPE type = MCP_TYPE_UNDEFINED;
        if (!MCPHandler::IsTypeMagic(at + 4, type)) {
            MDM_LOGD("Type magic is invalid! Read data:");
            continue;
        }
        scan.consumed += 2;
        MDM_LOGD("Type Magic is found.");
        const uint32_t len = GetLE32(at + 6);
        if (!MCPHandler::IsPayloadLenValid(len)) {
            MDM_LOGD("Command length is invalid! len = [%u]", len);
            continue;
        }
        scan.consumed += 4;
        MDM_LOGD("Payload length [%u] is found.", len);
        scan.found = true;
        scan.type = type;
        scan.length = len;
        return scan;
    }
    return scan;
}

}  // namespace

const MCP_TYPE_MAGIC_ENTRY MCPHandler::m_typeMagicTable[3] = {
    {MCP_TYPE_REQUEST, {0x75, 0x57}},
    {MCP_TYPE_RESPONSE, {0x75, 0x58}},
    {MCP_TYPE_TRAP, {0xAC, 0xCA}},
};

bool MCPHandler::IsHeaderMagic(const uint8_t* p) {
    return p != nullptr && std::memcmp(p, kHeaderMagicBytes, sizeof(kHeaderMagicBytes)) == 0;
}

bool MCPHandler::IsTypeMagic(const uint8_t* p, MCP_TYPE& type) {
    if (p == nullptr) return false;
    for (const auto& row : m_typeMagicTable) {
        if (p[0] == row.typeMagic[0] && p[1] == row.typeMagic[1]) {
            type = static_cast<MCP_TYPE>(row.type);
            return true;
        }
    }
    return false;
}

const uint8_t* MCPHandler::GetTypeMagic(MCP_TYPE type) {
    for (const auto& row : m_typeMagicTable)
        if (row.type == type) return row.typeMagic;
    return nullptr;
}

bool MCPHandler::IsPayloadLenValid(size_t len) { return len >= 1 && len <= MCP_MAX_PAYLOAD_LEN; }

bool MCPHandler::WriteToConnection(SocketConnection& conn, const MCPInfo& info, volatile bool* stop) {
    const iovec payload = OnePiece(info);
    return WriteToConnection(conn, info.type, &payload, 1, stop);
}

bool MCPHandler::WriteToConnection(SocketConnection& conn, MCP_TYPE type, const iovec* payload, int count,
                                   volatile bool* stop) {
    uint8_t lenBytes[4];
    Piece pieces[kMaxPieces];
    int n = 0;
    if (PrepareMessage(type, payload, count, stop, lenBytes, pieces, n) != WriteOutcome::kReady) return true;
    // The pieces go out in one gathered write; the stream carries the same bytes as piece by piece.
    iovec vec[kMaxPieces];
    for (int i = 0; i < n; ++i) vec[i] = {const_cast<uint8_t*>(pieces[i].bytes), pieces[i].n};
    size_t written = 0;
    if (conn.WritePieces(vec, n, stop, written)) return true;
    // Name the piece the failure fell in.
    int failed = 0;
    size_t pieceEnd = pieces[0].n;
    while (failed < n - 1 && written >= pieceEnd) pieceEnd += pieces[++failed].n;
    MDM_LOGE("%s", pieces[failed].failure);
    return false;
}

bool MCPHandler::WriteMessagesToConnection(SocketConnection& conn, MCP_TYPE type, const iovec* payload, int count,
                                           const size_t* lengths, int messages, volatile bool* stop, int& done) {
    done = 0;
    if (messages < 1) return true;
    if (messages > kMaxMessagesPerWrite) messages = kMaxMessagesPerWrite;
    uint8_t lenBytes[kMaxMessagesPerWrite][4];
    Piece pieces[kMaxMessagesPerWrite][kMaxPieces];
    int pieceCount[kMaxMessagesPerWrite];
    uint8_t headers[kMaxMessagesPerWrite][MCP_HEADER_LEN];
    static_assert(2 * kMaxMessagesPerWrite + 1 <= SocketConnection::kMaxWritePieces, "a write's pieces");
    iovec vec[SocketConnection::kMaxWritePieces];
    int n = 0;
    PayloadSlices slices(payload, count);
    for (int m = 0; m < messages; ++m) {
        iovec slice[PayloadSlices::kMaxSlices];
        const int sliceCount = slices.Next(lengths[m], slice);
        pieceCount[m] = 0;
        // A message that is not written (bad length, stop flag) counts as written, as on its own.
        if (PrepareMessage(type, slice, sliceCount, stop, lenBytes[m], pieces[m], pieceCount[m]) !=
            WriteOutcome::kReady)
            pieceCount[m] = 0;
        if (pieceCount[m] == 0) continue;
        // The three header pieces as one: two pieces a message (three for the one the ring's end cuts).
        size_t at = 0;
        for (int i = 0; i < 3; ++i) {
            std::memcpy(headers[m] + at, pieces[m][i].bytes, pieces[m][i].n);
            at += pieces[m][i].n;
        }
        vec[n++] = {headers[m], MCP_HEADER_LEN};
        for (int i = 3; i < pieceCount[m]; ++i) vec[n++] = {const_cast<uint8_t*>(pieces[m][i].bytes), pieces[m][i].n};
    }
    // One gathered write for all of them: the stream carries the same frames as one write each.
    size_t written = 0;
    const bool ok = conn.WritePieces(vec, n, stop, written);
    // The messages wholly out, and for a failure the piece it fell in.
    for (int m = 0; m < messages; ++m) {
        size_t frame = 0;
        for (int i = 0; i < pieceCount[m]; ++i) frame += pieces[m][i].n;
        if (ok || written >= frame) {
            written -= ok ? 0 : frame;
            ++done;
            continue;
        }
        int failed = 0;
        size_t pieceEnd = pieces[m][0].n;
        while (failed < pieceCount[m] - 1 && written >= pieceEnd) pieceEnd += pieces[m][++failed].n;
        MDM_LOGE("%s", pieces[m][failed].failure);
        return false;
    }
    return true;
}

bool MCPHandler::WriteToBuffer(DataQueue& q, const MCPInfo& info, volatile bool* stop) {
    const iovec payload = OnePiece(info);
    return WriteToBuffer(q, info.type, &payload, 1, stop);
}

bool MCPHandler::WriteToBuffer(DataQueue& q, MCP_TYPE type, const iovec* payload, int count, volatile bool* stop) {
    MDM_LOGD("MCPHandler::WriteToBuffer start");
    uint8_t lenBytes[4];
    Piece pieces[kMaxPieces];
    int n = 0;
    if (PrepareMessage(type, payload, count, stop, lenBytes, pieces, n) != WriteOutcome::kReady) return true;
    for (int i = 0; i < n; ++i) {
        if (StopFlagOn(stop)) return true;
        if (!q.Push(pieces[i].bytes, pieces[i].n)) {
            MDM_LOGE("%s", pieces[i].failure);
            return false;
        }
    }
    MDM_LOGD("MCPHandler::WriteToBuffer done");
    return true;
}

bool MCPHandler::SearchHeader(MCPInfo& info, DataQueue& q) {
    HeaderScan scan = ScanForHeader(q.Front(), q.Size());
    if (scan.consumed > 0) q.Pop(scan.consumed);
    if (scan.found) info.SetData(scan.type, scan.length, nullptr, false);
    if (scan.found) {
        MDM_LOGD("MCPHandler::SearchHeader done!");
    } else {
        MDM_LOGD("MCPHandler::SearchHeader failed!");
    }
    return scan.found;
}

bool MCPHandler::ProcessFromBuffer(SocketConnection& conn, MCPInfo& info, volatile bool* stop) {
    DataQueue& q = conn.rxQueue;
    if (StopFlagOn(stop)) return false;
    if (q.Size() == 0) {
        MDM_LOGD("No packet received.");
        return false;
    }
    while (info.length == 0) {
        if (StopFlagOn(stop)) return false;
        if (!SearchHeader(info, q)) {
            MDM_LOGD("No packet received.");
            return false;
        }
        MDM_LOGD("Header is found! Type = [%d] Payload length = [%zu]", static_cast<int>(info.type), info.length);
        if (q.Size() == 0) {
            MDM_LOGD("No packet received.");
            return false;
        }
    }
    if (q.Size() >= info.length) {
        MDM_LOGD("One packet is processed.");
        const size_t len = info.length;
        info.SetData(info.type, len, q.Front(), true);
        q.Pop(len);
        return true;
    }
    MDM_LOGD("Data size [%zu] < Payload length [%zu]. Wait for next time.", q.Size(), info.length);
    MDM_LOGD("No packet received.");
    return false;
}

bool MCPHandler::ProcessFromBuffer(const uint8_t* data, size_t len, MCPInfo& info, volatile bool* stop) {
    MDM_LOGD("MCPHandler::ProcessFromBuffer start");
    if (StopFlagOn(stop)) return false;
    // Read in place: the bytes are taken as a queue would hold them, without copying them into one.
    if (data == nullptr || len > DataQueue::kCapacity) {
        MDM_LOGD("ProcessFromBuffer dataQ.Push false");
        return false;
    }
    if (len == 0) {
        MDM_LOGD("dataQ size is 0.");
        return false;
    }
    if (StopFlagOn(stop)) return false;
    const HeaderScan scan = ScanForHeader(data, len);
    if (!scan.found) {
        MDM_LOGD("MCPHandler::SearchHeader failed!");
        MDM_LOGD("No Header in current buffer.");
        return false;
    }
    MDM_LOGD("MCPHandler::SearchHeader done!");
    info.SetData(scan.type, scan.length, nullptr, false);
    MDM_LOGD("Header is found! Type = [%d] Payload length = [%zu]", static_cast<int>(info.type), info.length);
    const size_t held = len - scan.consumed;
    if (held < info.length) {
        MDM_LOGD("Data size [%zu] < Payload length [%zu].", held, info.length);
        return false;
    }
    MDM_LOGD("One packet is processed.");
    info.SetData(info.type, info.length, data + scan.consumed, true);
    MDM_LOGD("MCPHandler::ProcessFromBuffer done");
    return true;
}

}  // namespace libmdmonitor
