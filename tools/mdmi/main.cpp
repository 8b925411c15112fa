// mdmi: the workstation's road from a recorded modem log to MDMI KPIs.
//
//   mdmi replay CAPTURE.dhl [--layout FILE] [--ap FILE] [--format text|json|hex] [--kpi NAME[,NAME...]]...
//               [--base-time MICROS] [--library PATH] [--log-level N] [--no-progress]
//   mdmi capture DESCRIPTION OUT.dhl [--layout FILE]
#include <android/log.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "libmdmonitor/core/MonitorLog.h"
#include "mdmi_platform/log_priority.h"
#include "tools/capture/CaptureDescription.h"
#include "tools/common/DhlWriter.h"
#include "tools/common/InputFile.h"
#include "tools/replay/ReplayCommand.h"

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: mdmi replay CAPTURE.dhl [--layout FILE] [--ap FILE] [--format text|json|hex]\n"
                 "                   [--kpi NAME[,NAME...]]... [--base-time MICROS] [--library PATH]\n"
                 "                   [--log-level N] [--no-progress]\n"
                 "       mdmi capture DESCRIPTION OUT.dhl [--layout FILE]\n");
}

int Replay(int argc, char** argv) {
    ReplayOptions o;
    // The progress line is drawn on a terminal, and not over KPI lines written to the same screen.
    const bool outToTerminal = isatty(STDOUT_FILENO) == 1;
    bool progress = isatty(STDERR_FILENO) == 1 && !outToTerminal;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--layout" && hasValue) {
            o.layout = argv[++i];
        } else if (arg == "--ap" && hasValue) {
            o.apRecords = argv[++i];
        } else if (arg == "--library" && hasValue) {
            o.library = argv[++i];
        } else if (arg == "--format" && hasValue) {
            const std::string f = argv[++i];
            if (f == "text") o.format = KpiFormat::Text;
            else if (f == "json") o.format = KpiFormat::Json;
            else if (f == "hex") o.format = KpiFormat::Hex;
            else {
                std::fprintf(stderr, "mdmi replay: unknown format '%s' (text, json or hex)\n", f.c_str());
                return 2;
            }
        } else if (arg == "--kpi" && hasValue) {
            std::string names = argv[++i];
            for (size_t at = 0; at <= names.size();) {
                size_t comma = names.find(',', at);
                if (comma == std::string::npos) comma = names.size();
                if (comma > at) o.kpis.push_back(names.substr(at, comma - at));
                at = comma + 1;
            }
        } else if (arg == "--base-time" && hasValue) {
            long long v = -1;
            if (!ParseInputNumber(argv[++i], v) || v <= 0) {
                std::fprintf(stderr, "mdmi replay: --base-time takes microseconds since 1970, above 0\n");
                return 2;
            }
            o.baseMicros = static_cast<uint64_t>(v);
        } else if (arg == "--log-level" && hasValue) {
            long long v = -1;
            if (!ParseInputNumber(argv[++i], v) || v < 2 || v > 8) {
                std::fprintf(stderr, "mdmi replay: --log-level takes 2 (verbose) to 8 (silent)\n");
                return 2;
            }
            o.monitorLogLevel = static_cast<int>(v);
        } else if (arg == "--no-progress") {
            progress = false;
        } else if (o.capture.empty() && !arg.empty() && arg[0] != '-') {
            o.capture = arg;
        } else {
            Usage();
            return 2;
        }
    }
    if (o.capture.empty()) {
        Usage();
        return 2;
    }
    o.progress = progress;
    // The level asked for is also what the log writes to standard error, unless MDMI_LOG_PRIORITY says
    // otherwise; set before anything logs or any thread runs.
    mdmi_platform::UseLogPriority(o.monitorLogLevel >= 0 ? o.monitorLogLevel : ANDROID_LOG_WARN);

    // The DHL player prints its end-of-file notices on standard output; the KPIs get a stream of their own
    // and those notices go nowhere.
    std::fflush(stdout);
    const int resultFd = dup(STDOUT_FILENO);
    std::FILE* out = resultFd >= 0 ? fdopen(resultFd, "w") : nullptr;
    if (out == nullptr) {
        std::perror("mdmi replay: standard output");
        return 1;
    }
    const int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
        dup2(devnull, STDOUT_FILENO);
        close(devnull);
    }
    // People at a terminal see each KPI as it is made; a file or a pipe gets large writes.
    static char buffer[1 << 16];
    std::setvbuf(out, buffer, outToTerminal ? _IOLBF : _IOFBF, sizeof buffer);
    int status = RunReplay(o, out, stderr);
    if (std::fflush(out) != 0 || std::ferror(out)) {
        std::perror("mdmi replay: writing the KPIs");
        status = 1;
    }
    std::fclose(out);
    return status;
}

int Capture(int argc, char** argv) {
    std::string description, output, layout;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--layout" && i + 1 < argc)
            layout = argv[++i];
        else if (description.empty() && !arg.empty() && arg[0] != '-')
            description = arg;
        else if (output.empty() && !arg.empty() && arg[0] != '-')
            output = arg;
        else {
            Usage();
            return 2;
        }
    }
    if (description.empty() || output.empty()) {
        Usage();
        return 2;
    }
    // The layout's load messages are the layout's business; LayoutLoaded shows them when it does not load.
    libmdmonitor::monitorDebugLevel = ANDROID_LOG_SILENT;
    CaptureDescription capture;
    if (!capture.Load(description, layout)) {
        std::fprintf(stderr, "mdmi capture: %s\n", capture.error().c_str());
        return 1;
    }
    DhlWriter writer;
    if (!writer.Open(output) || !capture.Write(writer) || !writer.Close()) {
        const std::string& why = capture.error().empty() ? writer.error() : capture.error();
        std::fprintf(stderr, "mdmi capture: %s\n", why.c_str());
        unlink(output.c_str());
        return 1;
    }
    std::fprintf(stderr, "mdmi capture: %s: %llu frames\n", output.c_str(),
                 static_cast<unsigned long long>(writer.frames()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Whatever a file makes the tool attempt, running out of memory is a failure reported, not an abort.
    try {
        if (argc >= 2 && std::strcmp(argv[1], "replay") == 0) return Replay(argc - 2, argv + 2);
        if (argc >= 2 && std::strcmp(argv[1], "capture") == 0) return Capture(argc - 2, argv + 2);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "mdmi %s: out of memory\n", argv[1]);
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mdmi %s: %s\n", argv[1], e.what());
        return 1;
    }
    Usage();
    return 2;
}
