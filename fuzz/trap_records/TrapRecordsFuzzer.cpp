// Trap records: packing and parsing, the discard part, and the ring buffer of a trap sender. Beyond not
// crashing: a packed trap parses back to its type and payload; discard counts set in any order read back as
// a simple map holds them, also after the record is copied and parsed again; a fuzzed record that parses has
// its parts inside it and packs again to the same trap part; and the ring buffer behaves as a queue of whole
// records with one byte kept free.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "common/FuzzSupport.h"
#include "libmdmonitor/transport/CircularBufEx.h"
#include "libmdmonitor/transport/TrapPacker.h"

using namespace libmdmonitor;

namespace {

void PackAndDiscards(FuzzedDataProvider& in) {
    const TRAP_TYPE type = static_cast<TRAP_TYPE>(in.ConsumeIntegralInRange<int>(2, 8));
    std::vector<uint8_t> payload = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(1, 2048));
    if (payload.empty()) return;
    TrapPacker packer(type, payload.data(), payload.size());
    FUZZ_CHECK(packer.initialized && packer.trapType == type && packer.trapLen == payload.size() &&
                   std::memcmp(packer.trapData, payload.data(), payload.size()) == 0,
               "packed trap");
    std::map<int, uint32_t> model;
    const int steps = in.ConsumeIntegralInRange<int>(0, 24);
    for (int i = 0; i < steps; ++i) {
        const int t = in.ConsumeIntegralInRange<int>(-1, 10);
        const uint64_t count = in.ConsumeIntegral<uint64_t>();
        const bool ok = packer.SetDiscardInfo(static_cast<TRAP_TYPE>(t), count);
        FUZZ_CHECK(ok == (t >= 0 && t < static_cast<int>(TRAP_TYPE_SLOTS)), "discard type %d: %d", t, ok);
        if (ok) model[t] = static_cast<uint32_t>(count);
    }
    FUZZ_CHECK(packer.rawLen <= TRAP_MAX_RECORD_LEN - TRAP_MAX_PAYLOAD_LEN + payload.size(), "record of %zu",
               packer.rawLen);
    TrapPacker copy(packer.rawData, packer.rawLen);
    FUZZ_CHECK(copy.initialized && copy.trapType == type && copy.trapLen == payload.size() &&
                   std::memcmp(copy.trapData, payload.data(), payload.size()) == 0,
               "record read back");
    for (int t = 0; t < static_cast<int>(TRAP_TYPE_SLOTS); ++t) {
        const uint32_t want = model.count(t) ? model[t] : 0;
        FUZZ_CHECK(packer.GetDiscardInfo(static_cast<TRAP_TYPE>(t)) == want, "discards of %d", t);
        FUZZ_CHECK(copy.GetDiscardInfo(static_cast<TRAP_TYPE>(t)) == want, "discards of %d read back", t);
    }
}

void ParseReceived(FuzzedDataProvider& in) {
    std::vector<uint8_t> raw = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 4096));
    TrapPacker received(raw.empty() ? nullptr : raw.data(), raw.size());
    if (!received.initialized) return;
    FUZZ_CHECK(fuzz::Inside(received.trapData, received.trapLen, received.rawData, received.rawLen),
               "trap part outside the record");
    FUZZ_CHECK(received.discardInfo == nullptr ||
                   fuzz::Inside(received.discardInfo, TRAP_PART_HEADER_LEN, received.rawData, received.rawLen),
               "discard part outside the record");
    // A part of an unknown kind is taken as no trap; only a trap part can be packed again.
    if (received.trapType == TRAP_TYPE_NONE || received.trapData == nullptr || received.trapLen == 0) return;
    TrapPacker again(received.trapType, received.trapData, received.trapLen);
    FUZZ_CHECK(again.initialized && again.trapLen == received.trapLen &&
                   std::memcmp(again.trapData, received.trapData, received.trapLen) == 0,
               "trap part packed again");
}

void Ring(FuzzedDataProvider& in) {
    const int capacity = in.ConsumeIntegralInRange<int>(1, 300);
    CircularBufEx ring;
    FUZZ_CHECK(ring.InitBuffer(capacity), "init %d", capacity);
    std::deque<std::vector<uint8_t>> model;  // records; the front one may be partly taken
    int used = 0;
    uint8_t counter = 0;
    while (in.remaining_bytes() > 0) {
        FUZZ_CHECK(ring.GetEmptySpace() == capacity - 1 - used, "space %d, used %d of %d", ring.GetEmptySpace(),
                   used, capacity);
        FUZZ_CHECK(ring.IsEmpty() == (used == 0) && ring.IsFull() == (used == capacity - 1), "empty/full");
        if (in.ConsumeBool()) {
            const int len = in.ConsumeIntegralInRange<int>(0, capacity + 2);
            std::vector<uint8_t> record(static_cast<size_t>(len) + 1);  // never a null pointer
            for (uint8_t& b : record) b = counter++;
            record.pop_back();
            record.reserve(record.size() + 1);
            const bool ok = ring.CheckIn(record.data(), len);
            FUZZ_CHECK(ok == (len <= capacity - 1 - used), "check-in of %d with %d free", len, capacity - 1 - used);
            if (ok && len > 0) {
                model.push_back(record);
                used += len;
            }
        } else {
            const int max = in.ConsumeIntegralInRange<int>(0, capacity + 2);
            std::vector<uint8_t> out(static_cast<size_t>(max) + 1);
            const int n = ring.CheckOut(out.data(), max);
            int want = 0;
            if (!model.empty() && max > 0) want = std::min<int>(max, static_cast<int>(model.front().size()));
            FUZZ_CHECK(n == want, "check-out gave %d, the model %d", n, want);
            if (want > 0) {
                FUZZ_CHECK(std::memcmp(out.data(), model.front().data(), static_cast<size_t>(n)) == 0, "bytes");
                model.front().erase(model.front().begin(), model.front().begin() + n);
                if (model.front().empty()) model.pop_front();
                used -= n;
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: PackAndDiscards(in); break;
        case 1: ParseReceived(in); break;
        default: Ring(in); break;
    }
    return 0;
}
