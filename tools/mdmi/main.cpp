// mdmi: the workstation's road from a recorded modem log to MDMI KPIs.
//
//   mdmi replay CAPTURE... [options]       recorded modem logs to KPIs
//   mdmi capture DESCRIPTION OUT.dhl        a readable description to a DHL capture
//   mdmi kpis [--json] [--kpi SELECTION]    the KPI catalogue
#include <android/log.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "libmdmonitor/core/MonitorLog.h"
#include "mdmi_platform/log_priority.h"
#include "tools/capture/CaptureDescription.h"
#include "tools/catalogue/KpiCatalogueView.h"
#include "tools/catalogue/KpisCommand.h"
#include "tools/common/DhlWriter.h"
#include "tools/common/FilePaths.h"
#include "tools/common/InputFile.h"
#include "tools/common/Interrupt.h"
#include "tools/common/PrintableText.h"
#include "tools/common/TimeText.h"
#include "tools/mdmi/CommandLine.h"
#include "tools/replay/LinkedPlugin.h"
#include "tools/replay/ReplayCommand.h"

namespace {

constexpr const char* kVersion = "1.1";
constexpr int kUsage = 2;

// Each row needs a branch in Replay as well: ParseArgs accepts whatever is listed here, and a name
// that Replay does not test for would be accepted and then ignored.
const std::vector<OptionSpec> kReplayOptions = {
    {"--layout", "FILE", "the layout description of the modem build that made the captures\n"
                         "(default: where the monitor looks for it on a device)"},
    {"--ap", "FILE", "AP-side records, merged with the modem inputs by time"},
    {"--format", "text|json|hex", "text (default; for people), json (one object a line), hex (the trap messages)"},
    {"--kpi", "SELECTION", "only these KPIs: names, numbers or globs ('mac*'), comma-separated; repeatable"},
    {"--base-time", "TIME", "the time of modem time 0: microseconds since 1970, or ISO 8601 such as\n"
                            "2024-05-01T10:00:00Z (default 2015-01-01T00:00:00Z)"},
    {"--library", "PATH", "the plug-in: the libmdmi.so this tool is linked with, under any name"},
    {"--log-level", "N", "the monitor's log level, 2 (verbose) to 8 (silent); also what standard error shows"},
    {"--no-progress", nullptr, "no progress line (drawn only when standard error is a terminal and the KPIs\n"
                               "go elsewhere)"},
    {"--strict", nullptr, "a damaged capture (garbage, a cut frame) makes the exit status 1"},
};
const std::vector<OptionSpec> kCaptureOptions = {
    {"--layout", "FILE", "the layout that lays out the em lines (instead of the description's layout line)"},
};
const std::vector<OptionSpec> kKpisOptions = {
    {"--json", nullptr, "one JSON object a line instead of the table"},
    {"--kpi", "SELECTION", "only these KPIs: names, numbers or globs, comma-separated; repeatable"},
};

// command must not be null; the empty string stands for the tool itself and gives "mdmi: text"
// instead of "mdmi replay: text". The text can hold file names and arguments, so it goes through
// PrintableText.
void Say(const char* command, const std::string& text) {
    std::fprintf(stderr, "mdmi%s%s: %s\n", *command != '\0' ? " " : "", command, PrintableText(text).c_str());
}

// Returns the exit status, so that a command can report and leave in one return statement.
int UsageError(const char* command, const std::string& text) {
    Say(command, text);
    std::fprintf(stderr, "Try 'mdmi %s%s--help'.\n", command, *command != '\0' ? " " : "");
    return kUsage;
}

// The stream is the caller's choice: standard output when help was asked for, standard error when
// the command was wrong. The text is itself the format string, so a percent sign added to it has
// to be doubled.
void PrintUsage(std::FILE* to) {
    std::fprintf(to,
                 "usage: mdmi replay CAPTURE... [options]     recorded modem logs to MDMI KPIs\n"
                 "       mdmi capture DESCRIPTION OUT.dhl      a capture description to a DHL capture\n"
                 "       mdmi kpis [--json] [--kpi SELECTION]  the KPI catalogue\n"
                 "       mdmi --help | --version\n"
                 "'mdmi COMMAND --help' tells more of each command.\n");
}

void PrintReplayHelp() {
    std::printf("usage: mdmi replay CAPTURE... [options]\n"
                "Replays recorded modem logs through the monitor core and the translator plug-in and prints each\n"
                "KPI made. CAPTURE is a DHL file, '-' for standard input, a pipe or a FIFO, plain or compressed\n"
                "with gzip; several are played in order. The summary goes to standard error.\n\n");
    PrintOptionHelp(stdout, kReplayOptions);
    std::printf("\nexit status: 0 done; 1 a failure (an input missing or malformed, a read or write error, the\n"
                "layout or the plug-in does not load, a damaged capture with --strict); 2 a usage error;\n"
                "130 or 143 stopped by SIGINT or SIGTERM (the KPIs made until then are written whole).\n");
}

// Works in a fixed order: read and check all options, refuse an output that is also an input, set
// the log priority, move the KPIs to their own descriptor, and only then replay. Up to the
// descriptor step a return needs no cleanup.
int Replay(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    std::string error;
    if (!ParseArgs(args, kReplayOptions, parsed, error)) return UsageError("replay", error);
    // Asked before the captures are checked, so "mdmi replay --help" works without one. A parse
    // error still comes first: an unknown option beside --help is a usage error.
    if (parsed.help) {
        PrintReplayHelp();
        return 0;
    }
    ReplayOptions o;
    o.captures = parsed.positional;
    // The progress line is drawn on a terminal, and not over KPI lines written to the same screen.
    const bool outToTerminal = isatty(STDOUT_FILENO) == 1;
    // With both streams on a terminal there is no progress line; with the KPIs sent to a file and
    // standard error on a terminal there is. --no-progress can only turn it off.
    bool progress = isatty(STDERR_FILENO) == 1 && !outToTerminal;
    // Options are applied in the order given, so the last of a repeated one wins, except --kpi,
    // which collects its values.
    for (const ParsedOption& opt : parsed.options) {
        const std::string& v = opt.value;
        if (opt.name == "--layout") {
            o.layout = v;
        } else if (opt.name == "--ap") {
            o.apRecords = v;
        } else if (opt.name == "--library") {
            o.library = v;
        } else if (opt.name == "--format") {
            if (v == "text") o.format = KpiFormat::Text;
            else if (v == "json") o.format = KpiFormat::Json;
            else if (v == "hex") o.format = KpiFormat::Hex;
            else return UsageError("replay", "unknown format '" + v + "' (text, json or hex)");
        } else if (opt.name == "--kpi") {
            o.kpis.push_back(v);
        } else if (opt.name == "--base-time") {
            // A plain number is tried first and the ISO form second. Zero is refused in both, and
            // the signed type lets a negative number be told apart instead of turning into a huge
            // time.
            long long micros = -1;
            uint64_t iso = 0;
            if (ParseInputNumber(v, micros) && micros > 0)
                o.baseMicros = static_cast<uint64_t>(micros);
            else if (ParseIsoTime(v, iso) && iso > 0)
                o.baseMicros = iso;
            else
                return UsageError("replay", "--base-time takes microseconds since 1970 (above 0) or an ISO 8601 time "
                                            "with its zone, such as 2024-05-01T10:00:00Z; not '" + v + "'");
        } else if (opt.name == "--log-level") {
            // The option is stored only once it is in range. Left out, the level in the options
            // keeps its default, and a negative one selects warnings for the log further down.
            long long level = -1;
            if (!ParseInputNumber(v, level) || level < 2 || level > 8)
                return UsageError("replay", "--log-level takes 2 (verbose) to 8 (silent), not '" + v + "'");
            o.monitorLogLevel = static_cast<int>(level);
        } else if (opt.name == "--no-progress") {
            progress = false;
        } else if (opt.name == "--strict") {
            o.strict = true;
        }
    }
    // Checked after the loop, so a bad option value is reported before a missing capture.
    if (o.captures.empty()) return UsageError("replay", "name a capture (a DHL file, or - for standard input)");
    o.progress = progress;

    // Standard output appended to one of the inputs would grow the file being read; refused before either
    // is touched.
    const FileIdentity output = IdentityOfFd(STDOUT_FILENO);
    // Only a regular file is compared with the inputs; a terminal, a pipe or a device as standard
    // output passes straight on. Files are matched by identity, not by the spelling of their
    // paths.
    struct stat outStat {};
    if (fstat(STDOUT_FILENO, &outStat) == 0 && S_ISREG(outStat.st_mode)) {
        std::vector<NamedInput> inputs;
        for (const std::string& c : o.captures)
            if (c != "-") inputs.emplace_back(c, "the capture " + c);
        if (!o.layout.empty()) inputs.emplace_back(o.layout, "the layout " + o.layout);
        if (!o.apRecords.empty()) inputs.emplace_back(o.apRecords, "the AP records file " + o.apRecords);
        for (const NamedInput& input : inputs)
            if (output == IdentityOf(input.first)) {
                // This is a failure with status 1, not a usage error, as the arguments themselves
                // are well formed.
                Say("replay", "standard output is " + input.second);
                return 1;
            }
    }

    // The level asked for is also what the log writes to standard error, unless MDMI_LOG_PRIORITY says
    // otherwise; set before anything logs or any thread runs.
    mdmi_platform::UseLogPriority(o.monitorLogLevel >= 0 ? o.monitorLogLevel : ANDROID_LOG_WARN);

    // The DHL player prints its end-of-file notices on standard output; the KPIs get a descriptor of their
    // own and those notices go nowhere.
    std::fflush(stdout);
    // Duplicated before descriptor 1 is pointed elsewhere; taken afterwards, resultFd would lead
    // to /dev/null and the KPIs would be lost. The flush above comes first for the same reason:
    // text still buffered would follow the new target.
    const int resultFd = dup(STDOUT_FILENO);
    if (resultFd < 0) {
        Say("replay", std::string("standard output: ") + std::strerror(errno));
        return 1;
    }
    // The dup above succeeded, so descriptor 1 is open and devnull gets another number; closing it
    // after dup2 therefore leaves standard output in place. When /dev/null does not open, the
    // replay goes on with standard output as it was.
    const int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
        dup2(devnull, STDOUT_FILENO);
        close(devnull);
    }
    CatchInterrupts();
    // People at a terminal see each KPI as it is made; a file or a pipe gets large writes.
    KpiOutput out(resultFd, outToTerminal);
    // The status is kept in a variable because resultFd, which this function owns, still has to be
    // closed after the replay.
    const int status = RunReplay(o, out, stderr);
    close(resultFd);
    return status;
}

// Loads the whole description before the output is opened, so an error in loading it leaves
// OUT.dhl untouched. The inputs are handed to the writer along with the output path.
int Capture(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    std::string error;
    if (!ParseArgs(args, kCaptureOptions, parsed, error)) return UsageError("capture", error);
    if (parsed.help) {
        std::printf("usage: mdmi capture DESCRIPTION OUT.dhl [--layout FILE]\n"
                    "Writes the DHL capture that a readable description describes. OUT.dhl appears only when it\n"
                    "is complete; a FIFO or a device is written in place.\n\n");
        PrintOptionHelp(stdout, kCaptureOptions);
        return 0;
    }
    std::string layout;
    // The last --layout wins; an empty string means that none was given.
    for (const ParsedOption& opt : parsed.options)
        if (opt.name == "--layout") layout = opt.value;
    // Exactly two names are needed: with one or none the message says what to name, with three or
    // more it quotes the third, at index 2.
    if (parsed.positional.size() != 2)
        return UsageError("capture", parsed.positional.size() < 2 ? "name the description and the capture to write"
                                                                  : "unexpected '" + parsed.positional[2] + "'");
    const std::string& description = parsed.positional[0];
    const std::string& output = parsed.positional[1];
    // Installed before any file is opened, so that a signal during loading or writing is seen by
    // the status choice below.
    CatchInterrupts();
    // The layout's load messages are the layout's business; the tool says why one does not load.
    libmdmonitor::monitorDebugLevel = ANDROID_LOG_SILENT;
    if (!CheckReadableFile(description, "capture description", error)) {
        Say("capture", error);
        return 1;
    }
    CaptureDescription capture;
    if (!capture.Load(description, layout)) {
        Say("capture", capture.error());
        return 1;
    }
    // The layout is asked of the loaded description, not taken from the option, because a layout
    // line in the description can name it too.
    std::vector<NamedInput> inputs = {{description, "the capture description"}};
    if (!capture.layout().empty()) inputs.emplace_back(capture.layout(), "the layout");
    DhlWriter writer;
    // The order is carried by the short circuit: nothing is written unless Open succeeded, and
    // Close is reached only after a complete Write.
    if (!writer.Open(output, inputs) || !capture.Write(writer) || !writer.Close()) {
        // Write can fail on either side, so the description's own error is shown when it has one,
        // and the writer's otherwise.
        Say("capture", capture.error().empty() ? writer.error() : capture.error());
        // After a signal the exit status tells of the interruption rather than of a plain failure.
        return InterruptSignal() != 0 ? InterruptedStatus(InterruptSignal()) : 1;
    }
    // The summary goes to standard error, which keeps it out of the capture when OUT.dhl names
    // standard output's device.
    std::fprintf(stderr, "mdmi capture: %s: %llu frames\n", PrintableText(output).c_str(),
                 static_cast<unsigned long long>(writer.frames()));
    return 0;
}

// Takes options only; the listing goes to standard output and its errors to standard error, both
// passed in as streams.
int Kpis(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    std::string error;
    if (!ParseArgs(args, kKpisOptions, parsed, error)) return UsageError("kpis", error);
    if (parsed.help) {
        std::printf("usage: mdmi kpis [--json] [--kpi SELECTION]...\n"
                    "Lists the KPI catalogue of the plug-in: number, name, OID, group, ASN.1 type, whether it is\n"
                    "translated, and the inputs its trap table names.\n\n");
        PrintOptionHelp(stdout, kKpisOptions);
        return 0;
    }
    if (!parsed.positional.empty()) return UsageError("kpis", "unexpected '" + parsed.positional[0] + "'");
    KpisOptions o;
    // Both tests run on each option without an else, as a name can match only one. Repeated --kpi
    // values add up.
    for (const ParsedOption& opt : parsed.options) {
        if (opt.name == "--json") o.json = true;
        if (opt.name == "--kpi") o.kpis.push_back(opt.value);
    }
    return RunKpis(o, stdout, stderr);
}

// The version line is printed first and the plug-in line is an extra: when no plug-in is found or
// it does not load, the reason is dropped and the status is still 0.
int Version() {
    std::string error;
    const std::string library = LinkedPluginPath(error);
    std::printf("mdmi %s\n", kVersion);
    if (library.empty()) return 0;
    PluginLoader plugin;
    if (!plugin.load(library)) return 0;
    // The catalogue is read between initialize and finalize, and its entries are counted and
    // printed before finalize is called.
    plugin.initialize();
    const std::vector<KpiEntry> catalogue = ReadKpiCatalogue(plugin);
    size_t translated = 0;
    for (const KpiEntry& e : catalogue) translated += e.translated ? 1 : 0;
    std::printf("plug-in %s: %zu KPI types, %zu translated\n", library.c_str(), catalogue.size(), translated);
    plugin.finalize();
    return 0;
}

}  // namespace

// Picks the command by its exact name and returns its status. Unmatched names fall out of the try
// block to the usage errors at the end.
int main(int argc, char** argv) {
    // What the log writes to standard error until a command says otherwise (MDMI_LOG_PRIORITY, or warnings).
    mdmi_platform::UseLogPriority(ANDROID_LOG_WARN);
    const std::string command = argc >= 2 ? argv[1] : "";
    // Skips the program name and the command: argc 4 leaves two arguments, argc 2 none. With argc
    // below 2 both ends are argv + argc, an empty range that never passes the end.
    const std::vector<std::string> args(argv + (argc >= 2 ? 2 : argc), argv + argc);
    // Whatever a file makes the tool attempt, running out of memory is a failure reported, not an abort.
    try {
        if (command == "replay") return Replay(args);
        if (command == "capture") return Capture(args);
        if (command == "kpis") return Kpis(args);
        if (command == "--help" || command == "-h" || command == "help") {
            PrintUsage(stdout);
            return 0;
        }
        if (command == "--version") return Version();
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so its handler has to stand first to give this
        // wording.
        Say(command.c_str(), "out of memory");
        return 1;
    } catch (const std::exception& e) {
        Say(command.c_str(), e.what());
        return 1;
    }
    // A bare "mdmi" gets the same text as --help, but on standard error and with the usage status,
    // so a script notices the missing command.
    if (command.empty()) {
        PrintUsage(stderr);
        return kUsage;
    }
    // The empty command has returned above, so there is a first character to look at. A leading
    // '-' only changes the wording; the status is the same.
    Say("", (command[0] == '-' ? "unknown option " : "unknown command ") + command);
    PrintUsage(stderr);
    return kUsage;
}
