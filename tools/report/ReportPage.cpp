/*
 * Builds the whole report page in one string: ReportPage writes the head, then hands the string to
 * one function per section, and each appends its own HTML. The sections only read the collected
 * drive test and replay counts, and their charts share one time axis, so equal times line up down
 * the page. Text from outside is escaped where it enters the HTML, while the table and fact
 * helpers take cells that are HTML already. Sections refer to each other by element ids, and the
 * script and the styles find their elements by the ids and classes written here and by the chart
 * functions.
 */
#include "tools/report/ReportPage.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <map>

#include "plugin/MdmiKpiMap.h"
#include "tools/common/TimeText.h"
#include "tools/report/HtmlText.h"
#include "tools/report/SvgChart.h"

namespace {

// The selectors name classes and elements written by the sections below and by the SVG functions,
// so a class renamed there loses its style here. The tr:target rule colours the event table row
// that a timeline marker's link has jumped to.
const char kStyle[] = R"(
body { font: 14px/1.4 system-ui, sans-serif; color: #222; margin: 0 auto; padding: 16px 24px; max-width: 1200px; }
h1 { font-size: 22px; margin: 0 0 8px; }
h2 { font-size: 18px; margin: 28px 0 6px; border-bottom: 1px solid #ccc; padding-bottom: 2px; }
h3 { font-size: 14px; margin: 14px 0 0; }
dl.facts { display: grid; grid-template-columns: max-content auto; gap: 2px 16px; margin: 0; }
dl.facts dt { color: #666; }
dl.facts dd { margin: 0; }
nav a { margin-right: 14px; }
p.note, p.empty { color: #666; margin: 4px 0; }
p.legend { margin: 2px 0; }
.key { margin-right: 14px; white-space: nowrap; }
.key i { display: inline-block; width: 12px; height: 3px; margin: 0 5px 3px 0; vertical-align: middle; }
svg.chart { display: block; font-size: 11px; }
svg .grid { stroke: #e4e4e4; }
svg .frame { fill: none; stroke: #999; }
svg .change { stroke: #555; stroke-dasharray: 4 3; stroke-width: 1.5; }
svg .lane-line { stroke: #ddd; }
svg polyline { stroke-width: 1.5; }
svg circle.event { stroke: #fff; stroke-width: 1; cursor: pointer; }
svg text { fill: #444; }
table { border-collapse: collapse; margin: 6px 0; }
th, td { border: 1px solid #ddd; padding: 2px 8px; text-align: left; vertical-align: top; }
th { background: #f4f4f4; }
td.n { text-align: right; font-variant-numeric: tabular-nums; }
td.value, td.mono, td.time { font-family: ui-monospace, monospace; font-size: 12px; word-break: break-word; }
td.time { white-space: nowrap; }
table.events { width: 100%; }
table.events td.value { max-width: 640px; }
tr:target { background: #fff3b0; }
pre { margin: 0; }
footer { margin-top: 28px; color: #888; font-size: 12px; }
)";

// Shows only the rows of the KPI chosen.
const char kFilterScript[] = R"(
(function () {
  var filter = document.getElementById('event-filter');
  if (!filter) return;
  filter.addEventListener('change', function () {
    var rows = document.querySelectorAll('#event-table tbody tr');
    for (var i = 0; i < rows.length; ++i)
      rows[i].hidden = filter.value !== '' && rows[i].getAttribute('data-kpi') !== filter.value;
  });
})();
)";

std::string Count(uint64_t n) { return std::to_string(n); }

// Joins the 10 characters of the date and the 12 from offset 11, the time down to the millisecond,
// with a space; the finer digits are dropped. It depends on the fixed layout of FormatUtcMicros,
// as ClockText does.
std::string DateTimeText(uint64_t timeMs) {
    std::string t = FormatUtcMicros(timeMs * 1000);
    return t.substr(0, 10) + " " + t.substr(11, 12);
}

// Three decimals keep the millisecond: 1234 gives "1.234 s".
std::string Seconds(uint64_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(ms) / 1000.0);
    return text;
}

// A type without a name still gets a label, such as kpi77 for 77. The result is plain text, which
// callers escape when they put it in HTML.
std::string KpiName(int kpiType) {
    const char* name = MdmiKpiMap::GetKpiName(kpiType);
    return name != nullptr ? name : "kpi" + std::to_string(kpiType);
}

// Returns HTML, not text: passed through Html, the dash entity would lose its ampersand to
// escaping and show as letters.
std::string Optional(const std::optional<long>& v) { return v ? std::to_string(*v) : "&ndash;"; }

// Appends one table row. The cells are HTML already, so callers escape what comes from a capture
// or the command line. The numeric flags go with the cells by position and may be fewer: a cell
// past the last flag is a plain one, so a row without flags has no right-aligned cells.
void Row(std::string& html, std::initializer_list<std::string> cells, std::initializer_list<bool> numeric = {}) {
    html += "<tr>";
    auto n = numeric.begin();
    for (const std::string& c : cells) {
        const bool right = n != numeric.end() && *n;
        if (n != numeric.end()) ++n;
        html += right ? "<td class=\"n\">" : "<td>";
        html += c + "</td>";
    }
    html += "</tr>";
}

// The captures' file names, for the title.
std::string CaptureNames(const ReportHeader& h) {
    std::string names;
    for (const std::string& c : h.captures) {
        const size_t slash = c.find_last_of('/');
        // Keeps what follows the last slash: "runs/a.bin" gives "a.bin", a name without a slash
        // stays whole, and "-" reads as standard input. The result is not escaped yet.
        names += (names.empty() ? "" : ", ") + (c == "-" ? std::string("standard input") : c.substr(slash == std::string::npos ? 0 : slash + 1));
    }
    return names;
}

// Writes the title, the list of facts and the links to the sections. The captures come from the
// replay's own reports, the selections from the header and the totals from the drive test.
void Header(std::string& html, const ReportHeader& h, const DriveTest& t, const ReplayReport& r) {
    html += "<header><h1>Drive test: " + Html(CaptureNames(h)) + "</h1><dl class=\"facts\">";
    // The detail is taken as HTML because some facts hold links and line breaks; each caller
    // escapes its own text first.
    auto fact = [&](const char* term, const std::string& detail) {
        html += std::string("<dt>") + term + "</dt><dd>" + detail + "</dd>";
    };
    std::string captures;
    for (const CaptureReport& c : r.captures) {
        std::string line = CaptureLine(c);
        // No damage lines follow here, unlike in IntegritySection, so a colon at the end would
        // introduce nothing. A damaged capture gets a link to that section instead.
        if (!line.empty() && line.back() == ':') line.pop_back();
        captures += (captures.empty() ? "" : "<br>") + Html(line) + (c.damage.Any() ? " (<a href=\"#integrity\">what was skipped</a>)" : "");
    }
    fact(r.captures.size() == 1 ? "capture" : "captures", captures);
    // The first and last times are used only when a KPI was made; otherwise there is no span to
    // subtract or format.
    if (t.any)
        fact("time span", Html(DateTimeText(t.firstMs)) + " to " + Html(DateTimeText(t.lastMs)) + " UTC (" +
                              Seconds(t.lastMs - t.firstMs) + ")");
    else
        fact("time span", "no KPI was made");
    fact("layout", h.layout.empty() ? std::string("the one the monitor finds on a device") : Html(h.layout));
    fact("AP records", h.apRecords.empty() ? std::string("none") : Html(h.apRecords));
    std::string kpis;
    // The names are joined as plain text and escaped once, as a whole, in the next statement.
    for (const std::string& k : h.kpis) kpis += (kpis.empty() ? "" : ", ") + k;
    fact("KPIs", h.kpis.empty() ? std::string("every KPI") : Html(kpis));
    fact("made", Count(r.feed.frames) + " frames read, " + Count(t.kpis) + " KPIs, " + Count(t.events.size()) +
                     " events, " + Count(t.cells.size()) + " cells");
    fact("tool", Html(h.tool) + " (mdmi report)");
    html += "</dl></header>";
    // The links repeat the ids that the section functions write, so an id changed there has to
    // change here too.
    html += "<nav><a href=\"#serving\">serving cell</a><a href=\"#events\">events</a><a href=\"#neighbours\">"
            "neighbour cells</a><a href=\"#throughput\">throughput</a><a href=\"#event-list\">event table</a>"
            "<a href=\"#cells\">cells seen</a>"
            "<a href=\"#kpis\">KPI counts</a><a href=\"#integrity\">integrity</a></nav>";
}

// Draws one chart per signal quantity with a line per carrier, the same cell changes being marked
// on each chart. Below them comes one note, chosen by whether there was anything to draw and
// whether the marks could be shown.
void ServingSection(std::string& html, const DriveTest& t, const TimeAxis& axis) {
    html += "<section id=\"serving\"><h2>Serving cell</h2>";
    std::vector<ChartMark> marks;
    // The labels become tooltips and stay plain text here, since AppendLineChart escapes them.
    for (const CellChange& c : t.cellChanges)
        marks.push_back({c.timeMs, "carrier " + std::to_string(c.carrier) + ": PCI " + std::to_string(c.fromPci) + " to " +
                                       std::to_string(c.toPci) + ", EARFCN " + std::to_string(c.fromEarfcn) + " to " +
                                       std::to_string(c.toEarfcn)});
    bool any = false;
    // The index q picks both the series in t.serving and the title, unit and id in
    // kServingQuantities, so the two must keep the same order. A quantity without series gets no
    // heading and no empty chart.
    for (size_t q = 0; q < kServingQuantityCount; ++q) {
        if (t.serving[q].empty()) continue;
        any = true;
        const SignalQuantity& quantity = kServingQuantities[q];
        std::vector<ChartLine> lines;
        // A chart line only borrows its series: t keeps ownership and has to outlive the call.
        for (const auto& carrier : t.serving[q]) lines.push_back({"carrier " + std::to_string(carrier.first), carrier.second.get()});
        html += std::string("<h3>") + quantity.title + " (" + quantity.unit + ")</h3>";
        AppendLegend(html, lines);
        AppendLineChart(html, quantity.member, quantity.unit, axis, lines, marks);
    }
    // This must be the same test as the one in AppendLineChart, with the same axis and marks.
    // Otherwise the note could speak of dashed lines that were left out, or say nothing of why
    // they are missing.
    if (!any) html += "<p class=\"empty\">No serving cell measurement in this capture.</p>";
    else if (!marks.empty() && MarkColumns(axis, marks) <= chart::kMarkedColumns)
        html += "<p class=\"note\">Dashed lines: the serving cell changed (" + Count(marks.size()) +
                " changes of PCI or EARFCN; hover for the cells).</p>";
    else if (!marks.empty())
        html += "<p class=\"note\">The serving cell changed " + Count(marks.size()) +
                " times (PCI or EARFCN), too often to mark on the charts; the cells are in the <a href=\"#cells\">cells "
                "table</a>.</p>";
    html += "</section>";
}

// Draws the RSRP of the cells with the highest measurement counts in one chart and says how many
// were left out.
void NeighbourSection(std::string& html, const DriveTest& t, const TimeAxis& axis) {
    html += "<section id=\"neighbours\"><h2>Neighbour cells</h2>";
    // Each entry is a key of EARFCN and PCI with a borrowed pointer, so sorting moves pointers and
    // leaves the series where they are. Cells with equal counts keep the order of t.neighbourRsrp,
    // because the sort is stable.
    std::vector<std::pair<std::pair<long, long>, const DownsampledSeries*>> cells;
    for (const auto& n : t.neighbourRsrp) cells.push_back({n.first, n.second.get()});
    if (cells.empty()) {
        html += "<p class=\"empty\">No neighbour cell measurement in this capture.</p></section>";
        return;
    }
    // The cells measured most, then by EARFCN and PCI.
    std::stable_sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a.second->count() > b.second->count(); });
    // With 11 cells, 8 are drawn and the note counts 3 more; with 5, all are drawn and there is no
    // note. The limit is below the ten colours of the chart palette, so no two lines here share
    // one.
    const size_t drawn = std::min(cells.size(), kNeighbourLines);
    std::vector<ChartLine> lines;
    for (size_t i = 0; i < drawn; ++i)
        lines.push_back({"EARFCN " + std::to_string(cells[i].first.first) + " PCI " + std::to_string(cells[i].first.second),
                         cells[i].second});
    html += "<h3>RSRP (dBm)</h3>";
    // The legend and the chart both colour by position, so they need the same vector in the same
    // order.
    AppendLegend(html, lines);
    AppendLineChart(html, "neighbour-rsrp", "dBm", axis, lines, {});
    if (cells.size() > drawn)
        html += "<p class=\"note\">The " + Count(drawn) + " cells measured most are drawn; " + Count(cells.size() - drawn) +
                " more are in the cells table.</p>";
    html += "</section>";
}

// Gives each throughput KPI a chart of its own, and so a value scale of its own: a KPI with small
// values is not flattened by one with large values.
void ThroughputSection(std::string& html, const DriveTest& t, const TimeAxis& axis) {
    html += "<section id=\"throughput\"><h2>Throughput</h2>";
    if (t.throughput.empty()) html += "<p class=\"empty\">No throughput KPI in this capture.</p>";
    for (const auto& k : t.throughput) {
        const std::string name = KpiName(k.first);
        const std::vector<ChartLine> lines = {{name, k.second.get()}};
        const uint64_t n = k.second->count();
        html += "<h3>" + Html(name) + " <small>(" + Count(n) + (n == 1 ? " value" : " values") + ")</small></h3>";
        // An empty unit leaves the tooltips with the bare value. The name goes in unescaped, both
        // as id and as line name, because the chart escapes it.
        AppendLineChart(html, name, "", axis, lines, {}, 120);
    }
    html += "</section>";
}

// Draws the timeline with one lane per event KPI, in the order of the tallies. That order also
// sets the lane colours.
void EventSection(std::string& html, const DriveTest& t, const TimeAxis& axis) {
    html += "<section id=\"events\"><h2>Events</h2>";
    if (t.events.empty()) {
        html += "<p class=\"empty\">No event KPI in this capture.</p></section>";
        return;
    }
    std::vector<TimelineLane> lanes;
    // Value KPIs are tallied too, so the event flag decides which types get a lane.
    // AppendEventTimeline skips an event whose type has none.
    for (const auto& k : t.tallies)
        if (k.second.event) lanes.push_back({k.first, k.second.name});
    AppendEventTimeline(html, axis, lanes, t.events);
    html += "<p class=\"note\">Every event KPI on one time axis; a marker links to its row in the <a href=\"#event-list\">"
            "event table</a> (a marker of several events to the first of them).</p></section>";
}

// Lists the events one per row under a selector that the page's script uses to hide rows. Without
// events it writes nothing at all: EventSection has already said so, and the script stops when it
// finds no selector.
void EventTableSection(std::string& html, const DriveTest& t) {
    if (t.events.empty()) return;
    // The empty option value means no filter; the script compares with it to show all rows again.
    html += "<section id=\"event-list\"><h2>Event table</h2><p><label>Show <select id=\"event-filter\"><option "
            "value=\"\">every event KPI (" + Count(t.events.size()) + ")</option>";
    // An option's value must equal the data-kpi of that KPI's rows. Both are written from the
    // tally's name with the same escaping, which the browser undoes before the script compares
    // them.
    for (const auto& k : t.tallies)
        if (k.second.event)
            html += "<option value=\"" + Html(k.second.name) + "\">" + Html(k.second.name) + " (" + Count(k.second.count) +
                    ")</option>";
    html += "</select></label></p><table id=\"event-table\" class=\"events\"><thead><tr><th>#</th><th>time (UTC)</th>"
            "<th>since start</th><th>KPI</th><th>input</th><th>value</th></tr></thead><tbody>";
    // Escapes each name once instead of once per row, since an event table can have many rows for
    // few KPI types.
    std::map<int, std::string> names;
    for (const auto& k : t.tallies) names[k.first] = Html(k.second.name);
    for (size_t i = 0; i < t.events.size(); ++i) {
        const ReportEvent& e = t.events[i];
        const std::string& name = names[e.kpiType];
        // The id counts from 0, being the index in t.events that the timeline puts in its links,
        // while the number shown counts from 1: the first event is row ev-0 and reads 1. Sorting
        // or filtering the events for only one of the two would send markers to the wrong rows.
        html += "<tr id=\"ev-" + std::to_string(i) + "\" data-kpi=\"" + name + "\"><td class=\"n\">" + std::to_string(i + 1) +
                "</td><td class=\"time\">" + ClockText(e.timeMs) + "</td><td class=\"n\">" +
                Seconds(e.timeMs - t.firstMs) + "</td><td>" + name + "</td><td class=\"mono\">" + Html(e.input) +
                "</td><td class=\"value\">";
        // Escapes straight into the page, which saves a temporary string per value.
        AppendHtml(html, e.value);
        html += "</td></tr>";
    }
    html += "</tbody></table></section>";
}

// Lists the cells in the order of t.cells, with the measurement counts and the clock times at
// which each was first and last seen.
void CellSection(std::string& html, const DriveTest& t) {
    html += "<section id=\"cells\"><h2>Cells seen</h2>";
    if (t.cells.empty()) {
        html += "<p class=\"empty\">No cell measured or reported in this capture.</p></section>";
        return;
    }
    html += "<table class=\"cells\"><thead><tr><th>PCI</th><th>EARFCN</th><th>band</th><th>TAC</th><th>cell id</th>"
            "<th>PLMN</th><th>serving measurements</th><th>neighbour measurements</th><th>first</th><th>last</th></tr>"
            "</thead><tbody>";
    // A negative PCI or EARFCN means unknown and shows as a dash, like the optional values. The
    // eight flags reach as far as the neighbour count, with the PLMN kept as text; the two clock
    // times after them are plain cells.
    for (const CellSeen& c : t.cells)
        Row(html,
            {c.pci >= 0 ? std::to_string(c.pci) : "&ndash;", c.earfcn >= 0 ? std::to_string(c.earfcn) : "&ndash;",
             Optional(c.band), Optional(c.tac), Optional(c.cellId), c.plmn.empty() ? "&ndash;" : Html(c.plmn),
             Count(c.servingMeasurements), Count(c.neighbourMeasurements), ClockText(c.firstMs), ClockText(c.lastMs)},
            {true, true, true, true, true, false, true, true});
    html += "</tbody></table>";
    html += "<p class=\"note\">Band, TAC, cell id and PLMN are those the serving cell reported while it was measured on "
            "carrier 0; a PCI of &ndash; is a serving cell that no measurement named.</p></section>";
}

// Lists each KPI type that was tallied, events and plain values alike, with the total below the
// table.
void KpiSection(std::string& html, const DriveTest& t) {
    html += "<section id=\"kpis\"><h2>KPI counts</h2>";
    if (t.tallies.empty()) {
        html += "<p class=\"empty\">No KPI was made.</p></section>";
        return;
    }
    html += "<table class=\"kpis\"><thead><tr><th>kpiType</th><th>KPI</th><th>kind</th><th>count</th><th>first</th>"
            "<th>last</th></tr></thead><tbody>";
    // The map's key is the type number shown in the first column. Four flags for six cells leave
    // the two times unflagged.
    for (const auto& k : t.tallies)
        Row(html,
            {std::to_string(k.first), Html(k.second.name), k.second.event ? "event" : "value", Count(k.second.count),
             ClockText(k.second.firstMs), ClockText(k.second.lastMs)},
            {true, false, false, true});
    html += "</tbody></table><p class=\"note\">" + Count(t.kpis) + " KPIs in all.</p></section>";
}

// Accounts for what went into the replay and what became of it, from captures and frames through
// traps and inputs to KPIs. Rows are written even when their count is 0, apart from the one for
// unknown IDs.
void IntegritySection(std::string& html, const ReplayReport& r) {
    html += "<section id=\"integrity\"><h2>Integrity of the replay</h2><table class=\"integrity\"><tbody>";
    for (const CaptureReport& c : r.captures) {
        // The line stays whole here, since damage lines may be added under it. They are asked for
        // only when the capture is marked complete.
        std::string detail = Html(CaptureLine(c));
        if (c.complete)
            for (const std::string& line : CaptureDamageLines(c)) detail += "<br>&nbsp;&nbsp;" + Html(line);
        Row(html, {"capture", detail});
    }
    // The positions in byType are fixed: 0 primitive, 1 index trace, 2 time, 3 ICD. Frames of
    // other types are counted apart.
    const FeedCounts& f = r.feed;
    Row(html, {"frames read", Count(f.frames) + " (primitive " + Count(f.byType[0]) + ", index trace " + Count(f.byType[1]) +
                                  ", time " + Count(f.byType[2]) + ", ICD " + Count(f.byType[3]) + ", other " +
                                  Count(f.otherType) + ")"});
    Row(html, {"not handled by the monitor", Count(f.refused)});
    // Shown only when something was not recognised. Each count is set against its own frame type,
    // so 40 of 50 primitives reads differently from 40 of 50000.
    if (f.unknownMessage != 0 || f.unreadTrace != 0)
        Row(html, {"unknown IDs", "primitive " + Count(f.unknownMessage) + " of " + Count(f.byType[0]) + ", index trace " +
                                      Count(f.unreadTrace) + " of " + Count(f.byType[1]) +
                                      " (the layout may not match the capture)"});
    // The totals add up all slots, while the lists in brackets name only the types that occurred.
    // When the list is empty, the brackets are left out as well.
    const ReplayCounts& t = r.traps;
    uint64_t delivered = 0, discarded = 0;
    std::string byType, dropped;
    for (size_t i = 0; i < libmdmonitor::TRAP_TYPE_SLOTS; ++i) {
        delivered += t.traps[i];
        discarded += t.discarded[i];
        if (t.traps[i] != 0) byType += std::string(byType.empty() ? "" : ", ") + TrapTypeName(i) + " " + Count(t.traps[i]);
        if (t.discarded[i] != 0) dropped += std::string(dropped.empty() ? "" : ", ") + TrapTypeName(i) + " " + Count(t.discarded[i]);
    }
    Row(html, {"traps delivered", Count(delivered) + (byType.empty() ? "" : " (" + byType + ")")});
    Row(html, {"traps discarded", Count(discarded) + (dropped.empty() ? "" : " (" + dropped + ")")});
    Row(html, {"traps malformed", Count(t.malformed)});
    Row(html, {"AP records", Count(r.apRecords)});
    // The names go with t.inputs and t.untaken by index, so a source added or moved there needs
    // the same change here and in the loop's bound.
    static const char* const kSources[4] = {"plugin", "ap", "icd", "em"};
    uint64_t routed = 0, untaken = 0;
    std::string bySource;
    for (int s = 0; s < 4; ++s) {
        routed += t.inputs[s];
        untaken += t.untaken[s];
        if (t.inputs[s] != 0) bySource += std::string(bySource.empty() ? "" : ", ") + kSources[s] + " " + Count(t.inputs[s]);
    }
    Row(html, {"inputs routed", Count(routed) + (bySource.empty() ? "" : " (" + bySource + ")")});
    Row(html, {"inputs no KPI takes", Count(untaken)});
    Row(html, {"KPIs produced", Count(t.kpiTotal)});
    // Finds the KPI types that were given inputs but have no entry in t.kpis. The index in t.taken
    // is the type number: a type with 3 inputs and no entry reads "took 3 inputs, made no value".
    // A type that has an entry is not listed, even if some of its inputs gave nothing.
    std::string refused;
    for (size_t k = 0; k < t.taken.size(); ++k)
        if (t.taken[k] != 0 && t.kpis.count(static_cast<int>(k)) == 0)
            refused += (refused.empty() ? "" : "<br>") + Html(KpiName(static_cast<int>(k))) + ": took " + Count(t.taken[k]) +
                       " input" + (t.taken[k] == 1 ? "" : "s") + ", made no value";
    Row(html, {"KPIs without a value from their inputs", refused.empty() ? std::string("none") : refused});
    html += "</tbody></table></section>";
}

}  // namespace

// The order of the calls is the order of the sections on the page. No section needs another to
// have run before it, as they share only the string they append to.
std::string ReportPage(const ReportHeader& header, const DriveTest& test, const ReplayReport& replay) {
    std::string html;
    // Room to start with, not a limit: it spares the early reallocations, and the string still
    // grows past it.
    html.reserve(256 * 1024);
    html += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"generator\" content=\"" +
            Html(header.tool) + "\"><title>Drive test: " + Html(CaptureNames(header)) + "</title><style>";
    html += kStyle;
    html += "</style></head><body>";
    Header(html, header, test, replay);
    // One axis from the first to the last KPI serves all charts, including those whose own data
    // covers only part of it.
    const TimeAxis axis{test.firstMs, test.lastMs};
    ServingSection(html, test, axis);
    EventSection(html, test, axis);
    NeighbourSection(html, test, axis);
    ThroughputSection(html, test, axis);
    EventTableSection(html, test);
    CellSection(html, test);
    KpiSection(html, test);
    IntegritySection(html, replay);
    // The script runs as soon as the browser reads it and looks up the selector at once, so it has
    // to stand after the event table.
    html += "<footer>Made by " + Html(header.tool) + " from the KPIs of the replay of the capture.</footer><script>";
    html += kFilterScript;
    html += "</script></body></html>\n";
    return html;
}
