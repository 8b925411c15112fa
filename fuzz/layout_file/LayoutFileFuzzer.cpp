// The layout description file: loaded, then every lookup and accessor on what loaded. Beyond not crashing:
// the name tables agree both ways (an ID's name has an ID, a name's ID has a name), and every EM and trace field the decoder
// holds reads, on a frame that just covers it, exactly the bytes at its offset (value and buffer).
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/FuzzSupport.h"
#include "libmdmonitor/decoder/FrameDecoder.h"

using namespace libmdmonitor;

namespace {

struct Named {
    std::string name;
    uint64_t id;
    std::string field;  // "" for a token without a field
};

// Candidate names, IDs and fields, taken from the text as roughly as a person reads it: the decoder's own
// answers decide what they mean.
std::vector<Named> Candidates(const std::string& text) {
    std::vector<Named> out;
    size_t start = 0;
    while (start < text.size() && out.size() < 64) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t open = line.find('('), close = line.find(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        Named n;
        n.name = line.substr(0, open);
        while (!n.name.empty() && (n.name[0] == ' ' || n.name[0] == '\t')) n.name.erase(0, 1);
        n.id = std::strtoull(line.substr(open + 1, close - open - 1).c_str(), nullptr, 10);
        const size_t comma = line.find(',', close);
        if (comma != std::string::npos) {
            const size_t next = line.find(',', comma + 1);
            n.field = line.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
        }
        out.push_back(n);
    }
    return out;
}

// A field at [offset, offset + size) read from a frame of exactly offset + size bytes.
void CheckField(const char* what, uint64_t offset, uint64_t size,
                bool (*value)(const FrameDecoder&, const Named&, const uint8_t*, size_t, bool, int64_t&),
                const uint8_t* (*buf)(const FrameDecoder&, const Named&, const uint8_t*, size_t, size_t&),
                const FrameDecoder& d, const Named& n) {
    if (size == 0 || offset > 4096 || size > 4096) return;
    const size_t len = static_cast<size_t>(offset + size);
    std::unique_ptr<uint8_t[]> frame(new uint8_t[len]);
    for (size_t i = 0; i < len; ++i) frame[i] = static_cast<uint8_t>(i * 37 + 11);
    size_t outLen = 0;
    const uint8_t* p = buf(d, n, frame.get(), len, outLen);
    FUZZ_CHECK(p == frame.get() + offset && outLen == size, "%s field %s: buffer at %p length %zu", what,
               n.field.c_str(), static_cast<const void*>(p), outLen);
    if (size == 1 || size == 2 || size == 4 || size == 8) {
        for (bool isSigned : {false, true}) {
            int64_t v = 0;
            FUZZ_CHECK(value(d, n, frame.get(), len, isSigned, v), "%s field %s unreadable", what, n.field.c_str());
            FUZZ_CHECK(v == fuzz::LittleEndian(frame.get() + offset, size, isSigned), "%s field %s value", what,
                       n.field.c_str());
        }
    }
    // One byte short: the field no longer fits, and nothing outside the frame is read.
    int64_t v = 0;
    if (size == 1 || size == 2 || size == 4 || size == 8)
        FUZZ_CHECK(!value(d, n, frame.get(), len - 1, false, v), "%s field %s read past the frame", what,
                   n.field.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::MemoryFile file(data, size);
    FrameDecoder d(file.path().c_str());
    const std::string text(reinterpret_cast<const char*>(data), size);

    for (const Named& n : Candidates(text)) {
        for (TRAP_TYPE type : {TRAP_TYPE_OTA, TRAP_TYPE_EM, TRAP_TYPE_VOLTE, TRAP_TYPE_IP}) {
            const char* name = d.GetMsgString(type, n.id);
            if (name == nullptr) continue;
            TRAP_TYPE back = TRAP_TYPE_NONE;
            uint64_t id = 0;
            FUZZ_CHECK(d.GetMsgByString(name, back, id), "ID %llu names %s, which is unknown",
                       static_cast<unsigned long long>(n.id), name);
        }
        TRAP_TYPE type = TRAP_TYPE_NONE;
        uint64_t id = 0;
        // Several names may share an ID (the last line names it), but a name's ID always names something.
        if (d.GetMsgByString(n.name.c_str(), type, id))
            FUZZ_CHECK(d.GetMsgString(type, id) != nullptr, "%s has ID %llu, which names nothing", n.name.c_str(),
                       static_cast<unsigned long long>(id));
        uint64_t traceId = 0, emId = 0, offset = 0, fieldSize = 0;
        (void)d.GetTraceIDByString(n.name.c_str(), traceId);
        (void)d.GetEMIDByMsgID(n.id, emId);
        (void)d.GetMsgPeerBufferOffset(n.id, offset);
        if (n.field.empty()) continue;
        if (d.GetEMFieldInfoByID(n.id, n.field.c_str(), offset, fieldSize)) {
            CheckField(
                "EM", offset, fieldSize,
                [](const FrameDecoder& dd, const Named& nn, const uint8_t* f, size_t l, bool s, int64_t& v) {
                    return dd.GetEMFieldVal(nn.id, f, l, nn.field.c_str(), s, v);
                },
                [](const FrameDecoder& dd, const Named& nn, const uint8_t* f, size_t l, size_t& o) {
                    return dd.GetEMFieldBuf(nn.id, f, l, nn.field.c_str(), 1, o);
                },
                d, n);
        }
        if (d.GetTraceFieldInfoByID(n.id, n.field.c_str(), offset, fieldSize)) {
            CheckField(
                "trace", offset, fieldSize,
                [](const FrameDecoder& dd, const Named& nn, const uint8_t* f, size_t l, bool s, int64_t& v) {
                    return dd.GetTraceFieldVal(nn.id, f, l, nn.field.c_str(), s, v);
                },
                [](const FrameDecoder& dd, const Named& nn, const uint8_t* f, size_t l, size_t& o) {
                    return dd.GetTraceFieldBuf(nn.id, f, l, nn.field.c_str(), 1, o);
                },
                d, n);
        }
    }

    uint64_t value = 0;
    int version = 0;
    for (int t = 0; t < static_cast<int>(PROTOCOL_STACK_VERSION_COUNT); ++t)
        (void)d.MDInfo_GetProtocolVersion(static_cast<PROTOCOL_STACK_VERSION_TYPE>(t), version);
    (void)d.MDInfo_GetTimePrecision(value);
    (void)d.MDInfo_GetEMFilterFeildLength(value);
    (void)d.MDInfo_GetEMFilterTotalEMNumber(value);
    for (uint32_t sim = 0; sim < 6; ++sim) (void)d.MDInfo_GetEMFilterOffset(sim, value);
    (void)d.IsSupportedDEF();
    (void)d.IsLoaded();

    // Frames of a few shapes through the accessors the layout steers.
    const size_t frameLen = size < 64 ? size : 64;
    std::unique_ptr<uint8_t[]> frame(new uint8_t[frameLen == 0 ? 1 : frameLen]);
    if (frameLen > 0) std::memcpy(frame.get(), data, frameLen);
    for (uint8_t type : {0, 1, 5, 224}) {
        FRAME_INFO info = {};
        (void)d.ParseFrameInfo(type, 0, frame.get(), frameLen, info);
        uint64_t rawLen = 0;
        const uint8_t* raw = d.GetOTARawData(rawLen, info.traceID, frame.get(), frameLen);
        FUZZ_CHECK(fuzz::Inside(raw, rawLen, frame.get(), frameLen), "OTA data outside the frame");
        raw = d.GetMsgPeerBufferData(rawLen, info.msgID, frame.get(), frameLen);
        FUZZ_CHECK(fuzz::Inside(raw, rawLen, frame.get(), frameLen), "peer buffer outside the frame");
    }
    return 0;
}
