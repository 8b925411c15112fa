/*
 * Formats the counts gathered during a replay as indented text. PrintReplaySummary() goes from the
 * captures through frames, traps and inputs to the KPIs, and gets its capture texts from
 * CaptureLine() and CaptureDamageLines(), which can also be called alone. Nothing is counted here
 * except sums over the report's own arrays; the manager is asked only for KPI names.
 */
#include "tools/replay/ReplaySummary.h"

#include <cinttypes>

#include "tools/common/Interrupt.h"
#include "tools/common/PrintableText.h"

namespace {

// Indexed by the trap type's value, so the order must follow the monitor's enum. A slot added
// there without a name here would be a null pointer, which the string building below cannot take.
const char* const kTrapNames[libmdmonitor::TRAP_TYPE_SLOTS] = {"none", "1", "OTA", "EM", "VoLTE", "PSTIME", "IP", "ICD record", "ICD event"};

std::string Number(uint64_t n) { return std::to_string(n); }

// The skipped range comes first, then the reason in brackets. A run with no header in it has no
// reason to add, so it stays at "garbage skipped at offset 100: 20 bytes".
std::string RunText(const libmdmonitor::DHLStreamDamage::Run& run) {
    using libmdmonitor::DHLStreamDamage;
    std::string text = "garbage skipped at offset " + Number(run.offset) + ": " + Number(run.length) + " bytes";
    const std::string header = "a frame header at " + Number(run.headerOffset);
    switch (run.cause) {
        case DHLStreamDamage::kNoHeader: break;
        case DHLStreamDamage::kZeroLength: text += " (" + header + " declares 0 bytes)"; break;
        case DHLStreamDamage::kBrokenSyncWord: text += " (a sync word broken off at " + Number(run.headerOffset) + ")"; break;
        case DHLStreamDamage::kTooLong:
            text += " (" + header + " declares " + Number(run.declared) + " bytes, more than a frame holds)";
            break;
        case DHLStreamDamage::kPastTheEnd:
            text += " (" + header + " declares " + Number(run.declared) + " bytes, more than the capture holds)";
            break;
    }
    return text;
}

}  // namespace

// A capture that was not read to its end gets no verdict on damage, and the summary leaves out its
// damage lines too. The colon after "damaged" leads in to those lines.
std::string CaptureLine(const CaptureReport& c) {
    std::string line = PrintableText(c.name) + ": " + Number(c.frames) + " frames, " + Number(c.bytes) + " bytes" +
                       (c.compressed ? " decompressed" : "");
    if (!c.complete) return line + ", not read to its end";
    return line + (c.damage.Any() ? ", damaged:" : ", read whole");
}

// Takes any number: one past the last slot gives "?" instead of reading beyond the table.
const char* TrapTypeName(size_t type) { return type < libmdmonitor::TRAP_TYPE_SLOTS ? kTrapNames[type] : "?"; }

std::vector<std::string> CaptureDamageLines(const CaptureReport& c) {
    const libmdmonitor::DHLStreamDamage& d = c.damage;
    std::vector<std::string> lines;
    for (const auto& run : d.runs) lines.push_back(RunText(run));
    // The list of runs may hold fewer than were counted, so the rest is found by subtraction. With
    // 10 runs of 340 bytes counted and 8 runs of 300 bytes listed, the line says 2 more runs, 40
    // bytes, and 340 bytes in all.
    if (d.garbageRuns > d.runs.size()) {
        uint64_t listed = 0;
        for (const auto& run : d.runs) listed += run.length;
        lines.push_back("and " + Number(d.garbageRuns - d.runs.size()) + " more runs of garbage, " +
                        Number(d.garbageBytes - listed) + " bytes; " + Number(d.garbageBytes) + " bytes skipped in all");
    }
    // A declared length of 0 marks a frame that ended inside its header, before its length was
    // known; there is then no "of N bytes" to give.
    if (d.cutFrame) {
        if (d.cutDeclared != 0)
            lines.push_back("frame cut by the end of the capture at offset " + Number(d.cutOffset) + ": " +
                            Number(d.cutPresent) + " of " + Number(d.cutDeclared) + " bytes");
        else
            lines.push_back("frame cut by the end of the capture at offset " + Number(d.cutOffset) + ": " +
                            Number(d.cutPresent) + " bytes, in its header");
    }
    // Only the number of these frames and the first offset are kept, so they share one line.
    if (d.tooLong != 0)
        lines.push_back("frames refused as longer than a frame holds: " + Number(d.tooLong) + ", the first at offset " +
                        Number(d.firstTooLongOffset));
    return lines;
}

void PrintReplaySummary(std::FILE* to, const ReplayReport& r, const TranslatorManagerBase& manager) {
    const FeedCounts& f = r.feed;
    const ReplayCounts& t = r.traps;
    if (r.interruptedBy != 0)
        std::fprintf(to, "summary: interrupted by %s; the counts are those of the frames read until then\n",
                     InterruptName(r.interruptedBy));
    else
        std::fprintf(to, "summary:\n");
    for (const CaptureReport& c : r.captures) {
        std::fprintf(to, "  capture          %s\n", CaptureLine(c).c_str());
        if (c.complete)
            for (const std::string& line : CaptureDamageLines(c)) std::fprintf(to, "    %s\n", line.c_str());
    }
    std::fprintf(to, "  frames read      %" PRIu64 " (primitive %" PRIu64 ", index trace %" PRIu64 ", time %" PRIu64
                 ", ICD %" PRIu64 ", other %" PRIu64 "); not handled by the monitor: %" PRIu64 "\n",
                 f.frames, f.byType[0], f.byType[1], f.byType[2], f.byType[3], f.otherType, f.refused);
    // The line is left out when both counts are 0. Each part is set against the total of its own
    // frame type, for example "primitive 3 of 120", and a comma is put in only when both parts are
    // there.
    if (f.unknownMessage != 0 || f.unreadTrace != 0) {
        std::string unknown;
        if (f.unknownMessage != 0)
            unknown = "primitive " + Number(f.unknownMessage) + " of " + Number(f.byType[0]) +
                      " (message IDs the layout does not know)";
        if (f.unreadTrace != 0)
            unknown += (unknown.empty() ? "" : ", ") + std::string("index trace ") + Number(f.unreadTrace) + " of " +
                       Number(f.byType[1]) + " (trace IDs the layout does not know, or frames it cannot read)";
        std::fprintf(to, "  unknown IDs      %s\n", unknown.c_str());
    }
    // One pass makes the totals and the lists of types. Types with a count of 0 are not named: 10
    // EM and 2 ICD records give "12 (EM 10, ICD record 2)".
    uint64_t delivered = 0, discarded = 0;
    std::string byType, dropped;
    for (size_t i = 0; i < libmdmonitor::TRAP_TYPE_SLOTS; ++i) {
        delivered += t.traps[i];
        discarded += t.discarded[i];
        if (t.traps[i] != 0) byType += std::string(byType.empty() ? "" : ", ") + kTrapNames[i] + " " + Number(t.traps[i]);
        if (t.discarded[i] != 0) dropped += std::string(dropped.empty() ? "" : ", ") + kTrapNames[i] + " " + Number(t.discarded[i]);
    }
    // The brackets are arguments of their own, so that an empty list prints the bare number
    // without "()".
    std::fprintf(to, "  traps delivered  %" PRIu64 "%s%s%s; discarded %" PRIu64 "%s%s%s; malformed %" PRIu64 "\n", delivered,
                 byType.empty() ? "" : " (", byType.c_str(), byType.empty() ? "" : ")", discarded,
                 dropped.empty() ? "" : " (", dropped.c_str(), dropped.empty() ? "" : ")", t.malformed);
    std::fprintf(to, "  AP records       %" PRIu64 "\n", r.apRecords);
    // Same order as the source numbers with which ReplayTranslator::Translate() indexes inputs and
    // untaken; changing one without the other would put counts under the wrong name.
    static const char* const sources[4] = {"plugin", "ap", "icd", "em"};
    uint64_t routed = 0, untaken = 0;
    std::string bySource;
    // An input is counted either as routed or as untaken, so the two totals do not overlap and
    // their sum is the number of inputs offered.
    for (int s = 0; s < 4; ++s) {
        routed += t.inputs[s];
        untaken += t.untaken[s];
        if (t.inputs[s] != 0) bySource += std::string(bySource.empty() ? "" : ", ") + sources[s] + " " + Number(t.inputs[s]);
    }
    std::fprintf(to, "  inputs routed    %" PRIu64 "%s%s%s; taken by no KPI %" PRIu64 "\n", routed, bySource.empty() ? "" : " (",
                 bySource.c_str(), bySource.empty() ? "" : ")", untaken);
    // The manager may have no translator for a number; KPI 12 is then shown as "kpi12".
    auto nameOf = [&](int k) {
        const BaseTranslator* tr = manager.getTranslator(k);
        return tr != nullptr ? tr->kpiName() : "kpi" + std::to_string(k);
    };
    std::fprintf(to, "  KPIs produced    %" PRIu64 "\n", t.kpiTotal);
    for (const auto& k : t.kpis) std::fprintf(to, "    %-34s %" PRIu64 "\n", nameOf(k.first).c_str(), k.second);
    // A KPI that took inputs and made nothing of them: its translator refused every one (a wrong byte in a
    // record, a version it does not take, a description that does not match).
    bool heading = false;
    // taken is indexed by KPI number and grows only as far as the highest one used, while kpis has
    // an entry only for a KPI that made something. An input routed to three KPIs counts once for
    // each of them, so these numbers can add up to more than the inputs routed.
    for (size_t k = 0; k < t.taken.size(); ++k) {
        if (t.taken[k] == 0 || t.kpis.count(static_cast<int>(k)) != 0) continue;
        // The heading waits for the first such KPI, so it is not printed over an empty list.
        if (!heading) {
            std::fprintf(to, "  KPIs without a value from their inputs (the translators refused them)\n");
            heading = true;
        }
        std::fprintf(to, "    %-34s took %" PRIu64 " input%s, made no value\n", nameOf(static_cast<int>(k)).c_str(),
                     t.taken[k], t.taken[k] == 1 ? "" : "s");
    }
}
