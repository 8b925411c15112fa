#include "tools/replay/ReplayCommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <memory>
#include <set>

#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/decoder/FrameDecoder.h"
#include "tools/common/ApRecordFile.h"
#include "tools/common/KpiRouter.h"
#include "tools/common/PluginLoader.h"
#include "tools/layout/LayoutLoad.h"
#include "tools/replay/LinkedPlugin.h"
#include "tools/replay/ReplaySysroot.h"
#include "tools/replay/TrapClient.h"

namespace {

// A readable, regular, non-empty file; false with a reason.
bool CheckCapture(const std::string& path, uint64_t& size, std::string& error) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        error = path + ": cannot open the capture: " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    const bool statted = fstat(fd, &st) == 0;
    close(fd);
    if (!statted || !S_ISREG(st.st_mode)) {
        error = path + ": the capture is not a regular file";
        return false;
    }
    size = static_cast<uint64_t>(st.st_size);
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

bool ResolveKpis(const TranslatorManagerBase& manager, const std::vector<std::string>& names, std::set<int>& kpis,
                 std::string& error) {
    for (const std::string& name : names) {
        int found = -1;
        for (int k = 0; k < manager.getKpiSize() && found < 0; ++k) {
            const BaseTranslator* t = manager.getTranslator(k);
            if (t != nullptr && t->kpiName() == name) found = k;
        }
        if (found < 0) {
            error = "no translated KPI is named " + name;
            return false;
        }
        kpis.insert(found);
    }
    return true;
}

const char* const kTrapNames[libmdmonitor::TRAP_TYPE_SLOTS] = {"none", "1", "OTA", "EM", "VoLTE", "PSTIME", "IP", "ICD record", "ICD event"};

}  // namespace

void PrintReplaySummary(std::FILE* to, const ReplayReport& r, const TranslatorManagerBase& manager) {
    const FeedCounts& f = r.feed;
    const ReplayCounts& t = r.traps;
    std::fprintf(to, "summary:\n");
    std::fprintf(to, "  frames read      %" PRIu64 " (primitive %" PRIu64 ", index trace %" PRIu64 ", time %" PRIu64
                 ", ICD %" PRIu64 ", other %" PRIu64 "); not handled by the monitor: %" PRIu64 "\n",
                 f.frames, f.byType[0], f.byType[1], f.byType[2], f.byType[3], f.otherType, f.refused);
    uint64_t delivered = 0, discarded = 0;
    std::string byType, dropped;
    for (size_t i = 0; i < libmdmonitor::TRAP_TYPE_SLOTS; ++i) {
        delivered += t.traps[i];
        discarded += t.discarded[i];
        if (t.traps[i] != 0) byType += std::string(byType.empty() ? "" : ", ") + kTrapNames[i] + " " + std::to_string(t.traps[i]);
        if (t.discarded[i] != 0) dropped += std::string(dropped.empty() ? "" : ", ") + kTrapNames[i] + " " + std::to_string(t.discarded[i]);
    }
    std::fprintf(to, "  traps delivered  %" PRIu64 "%s%s%s; discarded %" PRIu64 "%s%s%s; malformed %" PRIu64 "\n", delivered,
                 byType.empty() ? "" : " (", byType.c_str(), byType.empty() ? "" : ")", discarded,
                 dropped.empty() ? "" : " (", dropped.c_str(), dropped.empty() ? "" : ")", t.malformed);
    std::fprintf(to, "  AP records       %" PRIu64 "\n", r.apRecords);
    static const char* const sources[4] = {"plugin", "ap", "icd", "em"};
    uint64_t routed = 0, untaken = 0;
    std::string bySource;
    for (int s = 0; s < 4; ++s) {
        routed += t.inputs[s];
        untaken += t.untaken[s];
        if (t.inputs[s] != 0) bySource += std::string(bySource.empty() ? "" : ", ") + sources[s] + " " + std::to_string(t.inputs[s]);
    }
    std::fprintf(to, "  inputs routed    %" PRIu64 "%s%s%s; taken by no KPI %" PRIu64 "\n", routed, bySource.empty() ? "" : " (",
                 bySource.c_str(), bySource.empty() ? "" : ")", untaken);
    std::fprintf(to, "  KPIs produced    %" PRIu64 "\n", t.kpiTotal);
    for (const auto& k : t.kpis) {
        const BaseTranslator* tr = manager.getTranslator(k.first);
        std::fprintf(to, "    %-34s %" PRIu64 "\n", tr != nullptr ? tr->kpiName().c_str() : "?", k.second);
    }
}

int RunReplay(const ReplayOptions& o, std::FILE* out, std::FILE* err, ReplayReport* reportOut) {
    auto fail = [&](const std::string& why) {
        std::fprintf(err, "mdmi replay: %s\n", why.c_str());
        return 1;
    };
    std::string error;
    uint64_t captureSize = 0;
    if (!CheckCapture(o.capture, captureSize, error)) return fail(error);

    ReplayReport report;
    if (!o.apRecords.empty() && !CheckApRecords(o.apRecords, report.apRecords, error)) return fail(error);

    // The monitor's own messages stay out of the way unless asked for.
    libmdmonitor::monitorDebugLevel = o.monitorLogLevel >= 0 ? o.monitorLogLevel : ANDROID_LOG_SILENT;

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
    libmdmonitor::FrameDecoder* decoder = libmdmonitor::FrameDecoder::GetInstance(nullptr);
    // The decoder holds its tables now: the private folder is not needed any more, and a replay that is
    // killed from here on (a closed pipe, Ctrl-C) leaves nothing behind.
    sysroot.Remove();
    if (decoder == nullptr) return fail(layout + ": the monitor cannot load the layout");
    if (!LayoutLoaded(decoder, layout, error)) return fail(error);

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
    if (!ResolveKpis(manager, o.kpis, only, error)) return fail(error);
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
            std::fprintf(err, "mdmi replay: note: the layout has no EM message %s; the KPIs that take it get nothing\n",
                         name.c_str());
    }

    std::unique_ptr<ApRecordFile> ap;
    if (!o.apRecords.empty()) {
        ap = std::make_unique<ApRecordFile>();
        if (!ap->Open(o.apRecords)) return fail(ap->error());
    }
    KpiPrinter printer(out, o.format, manager);
    ReplayTranslator translator(router, *decoder, printer, o.baseMicros, ap.get());
    android::sp<TrapClient> client(new TrapClient(translator));
    {
        MonitorReplay replay(client);
        std::vector<std::string> notes;
        const bool started = replay.Start(wanted, notes, error);
        for (const std::string& note : notes) std::fprintf(err, "mdmi replay: note: %s\n", note.c_str());
        if (!started) return fail(error);
        auto progress = [&](const FeedCounts& c) {
            if (!o.progress) return;
            const unsigned percent = captureSize > 0 ? static_cast<unsigned>(c.bytes * 100 / captureSize) : 100;
            std::fprintf(err, "\r%" PRIu64 " frames (%u%%), %" PRIu64 " KPIs", c.frames, percent > 100 ? 100 : percent,
                         translator.KpiTotal());
            std::fflush(err);
        };
        auto stop = [&] { return !translator.Error().empty(); };
        const bool played = replay.Play(o.capture, report.feed, progress, stop, error);
        if (o.progress) std::fprintf(err, "\r\033[K");
        replay.Stop();
        if (!played) return fail(error);
    }
    // A capture without frames is refused before the AP records make any KPI.
    if (report.feed.frames == 0) return fail(o.capture + ": the capture holds no DHL frames");
    translator.Finish();
    if (!translator.Error().empty()) return fail(translator.Error());
    report.traps = translator.Counts();
    std::fflush(out);
    // Text is read by people: the summary follows the KPIs. The other formats keep their stream clean.
    PrintReplaySummary(o.format == KpiFormat::Text ? out : err, report, manager);
    if (reportOut != nullptr) *reportOut = report;
    return 0;
}
