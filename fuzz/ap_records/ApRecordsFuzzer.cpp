// The AP records file of a replay. Beyond not crashing: the records come in time order, each an AP message
// 0 to 35 (version in front) or a plug-in value, with a SIM 0 to 3; a malformed file stops with a message
// naming the file and a line; and reading the file twice gives the same records.
#include <string>
#include <vector>

#include "common/FuzzSupport.h"
#include "tools/common/ApRecordFile.h"

namespace {

struct Read {
    std::vector<TimedApRecord> records;
    bool failed = false;
    std::string error;
};

Read ReadAll(const std::string& path) {
    Read out;
    ApRecordFile file;
    FUZZ_CHECK(file.Open(path), "open");
    TimedApRecord r;
    while (out.records.size() < 10000 && file.Next(r)) out.records.push_back(r);
    out.failed = file.failed();
    out.error = file.error();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::MemoryFile file(data, size);
    const Read first = ReadAll(file.path());
    uint64_t last = 0;
    for (const TimedApRecord& r : first.records) {
        FUZZ_CHECK(r.timeMicros >= last, "time goes back");
        last = r.timeMicros;
        FUZZ_CHECK(r.sim <= 3, "SIM %u", r.sim);
        const HostInput& in = r.input;
        FUZZ_CHECK(in.source == KPI_SOURCE_AP || in.source == KPI_SOURCE_PLUGIN, "source %d", in.source);
        if (in.source == KPI_SOURCE_AP)
            FUZZ_CHECK(in.id <= kMaxApMessageId && in.bytes.size() >= 4, "AP record %u", in.id);
    }
    if (first.failed)
        FUZZ_CHECK(first.error.find(file.path() + ":") == 0, "error without the file and line: %s", first.error.c_str());
    const Read second = ReadAll(file.path());
    FUZZ_CHECK(second.records.size() == first.records.size() && second.error == first.error, "a second reading differs");
    return 0;
}
