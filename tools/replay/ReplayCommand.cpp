#include "tools/replay/ReplayCommand.h"

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <set>

#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/decoder/FrameDecoder.h"
#include "tools/catalogue/KpiCatalogueView.h"
#include "tools/catalogue/KpiSelection.h"
#include "tools/common/ApRecordFile.h"
#include "tools/common/FilePaths.h"
#include "tools/common/Interrupt.h"
#include "tools/common/KpiRouter.h"
#include "tools/common/PluginLoader.h"
#include "tools/common/PrintableText.h"
#include "tools/layout/LayoutLoad.h"
#include "tools/replay/CaptureInput.h"
#include "tools/replay/LinkedPlugin.h"
#include "tools/replay/MonitorReplay.h"
#include "tools/replay/ReplayProgress.h"
#include "tools/replay/ReplaySinks.h"
#include "tools/replay/ReplaySysroot.h"
#include "tools/replay/ReplayTranslator.h"
#include "tools/replay/TrapClient.h"

namespace {

void Say(std::FILE* err, const std::string& text) { std::fprintf(err, "mdmi replay: %s\n", PrintableText(text).c_str()); }

// Every capture opens and is no folder; standard input is named once. totalBytes: the bytes of them all
// when every one is a file, else 0.
bool CheckCaptures(const std::vector<std::string>& paths, uint64_t& totalBytes, std::string& error) {
    totalBytes = 0;
    bool sized = true, standardInput = false;
    for (const std::string& path : paths) {
        if (path == "-") {
            if (standardInput) {
                error = "standard input (-) is named twice as a capture";
                return false;
            }
            standardInput = true;
            sized = false;
            continue;
        }
        if (!CheckReadableFile(path, "capture", error)) return false;
        struct stat st {};
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            totalBytes += static_cast<uint64_t>(st.st_size);
        else
            sized = false;
    }
    if (!sized) totalBytes = 0;
    return true;
}

// Reads the whole AP records file once, so that a malformed line stops the replay before it starts.
bool CheckApRecords(const std::string& path, uint64_t& count, std::string& error) {
    ApRecordFile file;
    if (!file.Open(path)) {
        error = file.error();
        return false;
    }
    TimedApRecord record;
    count = 0;
    while (file.Next(record)) ++count;
    if (file.failed()) {
        error = file.error();
        return false;
    }
    return true;
}

// The replay with its KPIs printed to out, or handed to sink (one of the two is given).
int Replay(const ReplayOptions& o, KpiOutput* out, KpiSink* sink, std::FILE* err, ReplayReport* reportOut) {
    auto fail = [&](const std::string& why) {
        Say(err, why);
        return kReplayFailed;
    };
    std::string error;
    if (o.captures.empty()) {
        Say(err, "no capture named");
        return kReplayUsage;
    }
    uint64_t totalBytes = 0;
    if (!CheckCaptures(o.captures, totalBytes, error)) return fail(error);

    ReplayReport report;
    if (!o.apRecords.empty() && !CheckApRecords(o.apRecords, report.apRecords, error)) return fail(error);

    // The monitor's own messages stay out of the way unless asked for.
    const int level = o.monitorLogLevel >= 0 ? o.monitorLogLevel : ANDROID_LOG_SILENT;
    libmdmonitor::monitorDebugLevel = level;

    ReplaySysroot sysroot;
    std::string layout = o.layout;
    if (layout.empty()) {
        layout = FindDeviceLayout();
        if (layout.empty()) return fail("no layout description file where the monitor looks for it; name one with --layout");
        if (!LayoutReadable(layout, error)) return fail(error);
    } else {
        if (!LayoutReadable(layout, error)) return fail(error);
        if (!sysroot.Install(layout, error)) return fail(error);
    }
    LayoutLoad load;
    const bool loaded = LoadLayout(nullptr, layout, level, load);
    // The decoder holds its tables now: the private folder is not needed any more, and a replay that is
    // killed from here on (a closed pipe, Ctrl-C) leaves nothing behind.
    sysroot.Remove();
    if (!loaded) {
        Say(err, load.error);
        // The monitor's own account of the load, for those who asked for its debug lines.
        if (o.monitorLogLevel >= 0 && o.monitorLogLevel <= ANDROID_LOG_DEBUG)
            for (const std::string& line : load.monitorLines) std::fprintf(err, "%s\n", PrintableText(line).c_str());
        return kReplayFailed;
    }
    libmdmonitor::FrameDecoder* decoder = load.decoder;

    const std::string library = o.library.empty() ? LinkedPluginPath(error) : o.library;
    if (library.empty() || !IsLinkedPlugin(library, error)) return fail(error);
    PluginLoader plugin;
    if (!plugin.load(library)) return fail(plugin.error());
    plugin.initialize();
    plugin.setModemBaseTime(0, o.baseMicros);
    struct Finalize {
        PluginLoader& p;
        ~Finalize() { p.finalize(); }
    } finalize{plugin};
    if (plugin.manager() == nullptr) return fail("the plug-in made no translator manager");
    const TranslatorManagerBase& manager = *plugin.manager();

    std::set<int> only;
    if (!o.kpis.empty()) {
        std::vector<std::string> items;
        if (!SplitKpiItems(o.kpis, items, error) || !SelectKpis(ReadKpiCatalogue(plugin), items, true, only, error)) {
            Say(err, error);
            return kReplayUsage;
        }
    }
    KpiRouter router(plugin, only);

    ReplayWanted wanted;
    for (uint32_t id : router.icdIds(true)) wanted.icdRecords.push_back(id);
    for (uint32_t id : router.icdIds(false)) wanted.icdEvents.push_back(id);
    for (const std::string& name : router.emNames()) {
        libmdmonitor::TRAP_TYPE type = libmdmonitor::TRAP_TYPE_NONE;
        uint64_t id = 0;
        if (decoder->GetMsgByString(name.c_str(), type, id) && type == libmdmonitor::TRAP_TYPE_EM)
            wanted.emMessages.push_back(static_cast<unsigned long>(id));
        else
            Say(err, "note: the layout has no EM message " + name + "; the KPIs that take it get nothing");
    }

    std::unique_ptr<ApRecordFile> ap;
    if (!o.apRecords.empty()) {
        ap = std::make_unique<ApRecordFile>();
        if (!ap->Open(o.apRecords)) return fail(ap->error());
    }
    ReplaySinks sinks;
    if (!sinks.Open(o, out, sink, manager, error)) return fail(error);
    ReplayTranslator translator(router, *decoder, sinks.all(), o.baseMicros, ap.get(), sinks.offsets());
    auto outFailed = [&] { return out != nullptr && out->failed(); };
    auto flush = [&] { return out == nullptr || out->Flush(); };
    android::sp<TrapClient> client(new TrapClient(translator));
    ReplayProgress progress(err, o.progress, totalBytes);
    std::string playError;
    {
        MonitorReplay replay(client, *decoder);
        replay.TrackOffsets(sinks.offsets());
        std::vector<std::string> notes;
        const bool started = replay.Start(wanted, notes, error);
        for (const std::string& note : notes) Say(err, "note: " + note);
        if (!started) return fail(error);
        // Looked at before every frame: a signal, a failed write of the KPIs, an AP records line that does not
        // read.
        auto stop = [&] { return InterruptSignal() != 0 || outFailed() || sinks.failed() || translator.HasError(); };
        uint64_t before = 0;  // bytes of the captures played to their end
        for (const std::string& path : o.captures) {
            if (stop()) break;
            CaptureInput input;
            if (!input.Open(path, error)) {
                playError = error;
                break;
            }
            CaptureReport capture;
            auto draw = [&](const PlayProgress& p) {
                progress.Draw(p.counts.frames, before + p.position, translator.KpiTotal());
            };
            const bool played = replay.Play(input, report.feed, capture, draw, stop, error);
            report.captures.push_back(capture);
            before += input.size();
            if (!played) {
                playError = error;
                break;
            }
        }
        progress.Clear();
        replay.Stop();
    }
    // What was made up to a failure is written all the same.
    flush();
    if (outFailed())
        return fail("writing the KPIs: " + out->error() + "; stopped after frame " + std::to_string(report.feed.frames));
    if (!playError.empty()) return fail(playError);
    if (translator.HasError()) return fail(translator.Error());
    const int signal = InterruptSignal();
    if (signal == 0) {
        // A capture without frames is refused before the AP records make any KPI.
        if (report.feed.frames == 0)
            return fail(o.captures.size() == 1 ? (o.captures[0] == "-" ? std::string("standard input") : o.captures[0]) +
                                                     ": the capture holds no DHL frames"
                                               : std::string("the captures hold no DHL frames"));
        translator.Finish();
        if (translator.HasError()) return fail(translator.Error());
        if (!flush()) return fail("writing the KPIs: " + out->error());
    }
    // The pcap and CSV files hold what the KPIs printed hold, up to an interruption too.
    if (!sinks.Close(error)) return fail(error);
    report.traps = translator.Counts();
    report.interruptedBy = signal;
    PrintReplaySummary(err, report, manager);
    sinks.PrintSummary(err);

    const FeedCounts& f = report.feed;
    if (f.unknownMessage != 0)
        Say(err, "warning: " + std::to_string(f.unknownMessage) + " of " + std::to_string(f.byType[0]) +
                     " primitive frames carry message IDs that " + layout +
                     " does not know: the layout may not match the capture");
    bool damaged = false;
    for (const CaptureReport& c : report.captures) {
        if (!c.damage.Any()) continue;
        damaged = true;
        if (o.strict) Say(err, c.name + " is damaged (--strict)");
    }
    if (reportOut != nullptr) *reportOut = report;
    if (signal != 0) return InterruptedStatus(signal);
    return o.strict && damaged ? kReplayFailed : 0;
}

}  // namespace

int RunReplay(const ReplayOptions& o, KpiOutput& out, std::FILE* err, ReplayReport* report) {
    return Replay(o, &out, nullptr, err, report);
}

int RunReplay(const ReplayOptions& o, KpiSink& sink, std::FILE* err, ReplayReport* report) {
    return Replay(o, nullptr, &sink, err, report);
}
