// A whole `mdmi replay` in process on a fuzzed capture, with the bundled sample layout, in the hex format.
// Beyond not crashing: the replay ends done or failed (never a usage error), the monitor is fed exactly the
// frames the DHL player reads from the file, and every KPI line carries a trap message that parses and has
// the OID the line names.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "common/FuzzSupport.h"
#include "libmdmonitor/replay/DHLStreamPlayer.h"
#include "tools/common/InputFile.h"
#include "tools/common/TrapMessage.h"
#include "tools/replay/KpiOutput.h"
#include "tools/replay/ReplayCommand.h"

namespace {

const std::string kLayout = MDMI_SOURCE_DIR "/tools/samples/mdm_layout_desc_sample.dat";
std::FILE* g_null = nullptr;

std::string ReadFd(int fd) {
    std::string out;
    char buf[4096];
    lseek(fd, 0, SEEK_SET);
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLogs(8);
    g_null = std::fopen("/dev/null", "w");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::MemoryFile capture(data, size);
    uint64_t frames = 0;
    {
        libmdmonitor::DHLStreamPlayer player;
        if (player.OpenFile(capture.path().c_str(), 0)) {
            uint8_t type = 0;
            size_t len = 0;
            while (player.GetFrame(type, len) != nullptr) ++frames;
        }
    }
    ReplayOptions options;
    options.captures = {capture.path()};
    options.layout = kLayout;
    options.format = KpiFormat::Hex;
    const int outFd = memfd_create("kpis", 0);
    FUZZ_CHECK(outFd >= 0, "memfd");
    ReplayReport report;
    int status = 0;
    {
        KpiOutput out(outFd, false);
        status = RunReplay(options, out, g_null, &report);
        out.Flush();
    }
    FUZZ_CHECK(status == 0 || status == kReplayFailed, "replay ended with %d", status);
    if (status == 0) FUZZ_CHECK(report.feed.frames == frames, "fed %llu frames, the file holds %llu",
                                static_cast<unsigned long long>(report.feed.frames),
                                static_cast<unsigned long long>(frames));
    std::istringstream lines(ReadFd(outFd));
    close(outFd);
    std::string line;
    uint64_t count = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string time, kpi, oid, hex;
        fields >> time >> kpi >> oid >> hex;
        std::vector<uint8_t> message;
        FUZZ_CHECK(AppendInputHex(hex, message), "line without a message: %s", line.c_str());
        TrapMessage trap;
        FUZZ_CHECK(ParseTrapMessage(message.data(), message.size(), trap) && trap.oidText == oid,
                   "the message of %s does not parse or has another OID", kpi.c_str());
        ++count;
    }
    FUZZ_CHECK(count == report.traps.kpiTotal, "%llu lines for %llu KPIs", static_cast<unsigned long long>(count),
               static_cast<unsigned long long>(report.traps.kpiTotal));
    return 0;
}
