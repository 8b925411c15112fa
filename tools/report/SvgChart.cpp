/*
 * Draws line charts and the event timeline as SVG text appended to the page. A time becomes a
 * horizontal position in two ways: XOf gives the exact place to draw at, and ColumnOf the whole
 * pixel column by which marks and events are grouped, so that a crowded stretch yields one element
 * per column. Line charts first find a value scale that covers all their lines, then write grid,
 * frame, marks and series in that order. Colours go by position in the list, which ties a legend
 * to its chart.
 */
#include "tools/report/SvgChart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "tools/common/TimeText.h"
#include "tools/report/HtmlText.h"

using chart::kPlotLeft;
using chart::kPlotWidth;
using chart::kWidth;

namespace {

constexpr int kTop = 10;
constexpr int kAxisHeight = 22;  // below the plot: the time labels

const char* const kPalette[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd",
                                "#8c564b", "#e377c2", "#17becf", "#7f7f7f", "#bcbd22"};

// Time steps of the axis: a tick on every multiple of one of them.
constexpr uint64_t kTimeSteps[] = {1,      2,      5,       10,      20,      50,       100,      200,
                                   500,    1000,   2000,    5000,    10000,   15000,    30000,    60000,
                                   120000, 300000, 600000,  900000,  1800000, 3600000,  7200000,  10800000,
                                   21600000, 43200000, 86400000};

// Writes a coordinate with at most one decimal, which keeps the page small: 12.04 becomes "12" and
// 12.36 becomes "12.4". A tiny negative such as -0.04 would end up as "-0" and is written as "0".
std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    std::string s = text;
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    return s == "-0" ? "0" : s;
}

// Ten significant digits hide the error that builds up when steps are added: 0.1 three times
// prints as 0.3. Zeros at the end are dropped.
std::string ValueText(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

// Never below 1, so that XOf can divide by it even when all KPIs share one millisecond.
double Span(const TimeAxis& a) { return a.endMs > a.startMs ? static_cast<double>(a.endMs - a.startMs) : 1.0; }

// Times outside the axis are held at the edges of the plot. The comparison comes before the
// subtraction because unsigned times would wrap round for a time before the start.
double XOf(const TimeAxis& a, uint64_t t) {
    const double at = t > a.startMs ? static_cast<double>(t - a.startMs) : 0.0;
    return kPlotLeft + std::min(at, Span(a)) * kPlotWidth / Span(a);
}

// The span counts both end milliseconds, so the end itself still falls within the last column: on
// an axis from 0 to 999, time 500 lands at half the width and 999 just short of it. The limit
// catches times after the end.
int ColumnOf(const TimeAxis& a, uint64_t t) {
    const uint64_t span = a.endMs - a.startMs + 1;
    const uint64_t at = t > a.startMs ? t - a.startMs : 0;
    return static_cast<int>(std::min<uint64_t>(at * kPlotWidth / span, kPlotWidth - 1));
}

// The vertical grid lines and the labels of the time axis under a plot of the given height.
void AppendTimeAxis(std::string& html, const TimeAxis& a, int plotTop, int plotHeight) {
    const uint64_t span = a.endMs - a.startMs;
    // Takes the finest step that divides the span at most 8 times, which gives no more than 9
    // ticks: for 60000 ms, 5000 goes 12 times and 10000 goes 6, so ticks are 10 s apart. The last
    // step, a day, remains when none fits.
    uint64_t step = kTimeSteps[sizeof kTimeSteps / sizeof kTimeSteps[0] - 1];
    for (uint64_t s : kTimeSteps)
        if (span / s <= 8) {
            step = s;
            break;
        }
    const int bottom = plotTop + plotHeight;
    html += "<g class=\"time-axis\">";
    // Starts at the first multiple of the step not before the axis start: from 12345 with a step
    // of 10000, that is 20000. Multiples fall on round clock times, which the start of a capture
    // seldom does.
    for (uint64_t t = (a.startMs + step - 1) / step * step; t <= a.endMs; t += step) {
        const std::string x = Number(XOf(a, t));
        std::string label = ClockText(t);
        // With steps of whole seconds the milliseconds are all zero, so the label keeps only its
        // first 8 characters.
        if (step >= 1000) label.resize(8);
        html += "<line class=\"grid\" x1=\"" + x + "\" y1=\"" + std::to_string(plotTop) + "\" x2=\"" + x + "\" y2=\"" +
                std::to_string(bottom) + "\"/><text x=\"" + x + "\" y=\"" + std::to_string(bottom + 15) +
                "\" text-anchor=\"middle\">" + label + "</text>";
    }
    html += "</g>";
}

// The ends of a value axis, both multiples of step. The charts divide by high - low, so high must
// stay above low.
struct ValueScale {
    double low = 0, high = 1, step = 1;
};

// Widens a range of values to round grid lines. For -113 to -82 the raw step is 31 / 4 = 7.75,
// which rounds up to 10, and the scale runs from -120 to -80.
ValueScale ScaleOf(double lowest, double highest) {
    ValueScale s;
    if (highest < lowest) std::swap(lowest, highest);
    const double range = highest - lowest;
    // Equal values have no range, and the logarithm below needs a positive number, so a tenth of
    // the value is used, or 1 if that is more.
    const double raw = range > 0 ? range / 4 : std::max(1.0, std::fabs(lowest) / 10);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double norm = raw / magnitude;
    // Rounds up to 1, 2, 5 or 10 times a power of ten. Rounding up keeps the grid to about five
    // steps.
    s.step = (norm <= 1 ? 1 : norm <= 2 ? 2 : norm <= 5 ? 5 : 10) * magnitude;
    s.low = std::floor(lowest / s.step) * s.step;
    s.high = std::ceil(highest / s.step) * s.step;
    // A single value on a grid line has both ends on itself: -90 gives a step of 10 and -90 twice,
    // widened here to -100 and -80.
    if (s.high <= s.low) {
        s.low -= s.step;
        s.high += s.step;
    }
    return s;
}

}  // namespace

// Counts the columns as AppendLineChart groups them, so a caller can tell beforehand whether the
// marks will be drawn. Many marks in one column count as one.
size_t MarkColumns(const TimeAxis& axis, const std::vector<ChartMark>& marks) {
    std::set<int> columns;
    for (const ChartMark& m : marks) columns.insert(ColumnOf(axis, m.timeMs));
    return columns.size();
}

// Starts again after the last colour: index 10 has the same one as index 0.
const char* ChartColour(size_t i) { return kPalette[i % (sizeof kPalette / sizeof kPalette[0])]; }

// Gives the time of day, such as 12:34:56.789, without the date, so past midnight a later time can
// read as an earlier one.
std::string ClockText(uint64_t timeMs) { return FormatUtcMicros(timeMs * 1000).substr(11, 12); }

void AppendLegend(std::string& html, const std::vector<ChartLine>& lines) {
    html += "<p class=\"legend\">";
    for (size_t i = 0; i < lines.size(); ++i) {
        html += "<span class=\"key\"><i style=\"background:";
        html += ChartColour(i);
        // The number is the count of the series itself, not of the points drawn for it.
        html += "\"></i>" + Html(lines[i].name) + " <small>(" + std::to_string(lines[i].series->count()) +
                ")</small></span>";
    }
    html += "</p>";
}

// Draws all lines on one shared value scale. Names, labels, id and unit come in as plain text and
// are escaped here.
void AppendLineChart(std::string& html, const std::string& id, const std::string& unit, const TimeAxis& axis,
                     const std::vector<ChartLine>& lines, const std::vector<ChartMark>& marks, int height) {
    // What the margins leave: a height of 120 gives 88 pixels. The height must be above 42, or the
    // inset below uses up the plot.
    const int plotHeight = height - kTop - kAxisHeight;
    double lowest = 0, highest = 0;
    // The first series with values sets both ends. Starting from the zeros instead would stretch a
    // chart of negative dBm values up to 0.
    bool any = false;
    for (const ChartLine& l : lines) {
        if (l.series->count() == 0) continue;
        lowest = any ? std::min(lowest, l.series->lowest()) : l.series->lowest();
        highest = any ? std::max(highest, l.series->highest()) : l.series->highest();
        any = true;
    }
    const ValueScale scale = ScaleOf(lowest, highest);
    // A few pixels inside the frame, so that a value on the scale's end stays visible.
    constexpr int kInset = 5;
    // SVG counts y downwards, so the distance is taken from the top of the scale: in a plot 88
    // high, the highest value lies at 15 and the lowest at 93.
    auto yOf = [&](double v) {
        return kTop + kInset + (scale.high - v) * (plotHeight - 2 * kInset) / (scale.high - scale.low);
    };

    html += "<svg class=\"chart\" data-chart=\"" + Html(id) + "\" width=\"" + std::to_string(kWidth) + "\" height=\"" +
            std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(kWidth) + " " + std::to_string(height) +
            "\" role=\"img\">";
    // The value axis: a grid line and a label per step.
    html += "<g class=\"value-axis\">";
    // The half step of slack keeps the topmost line when the additions end slightly above
    // scale.high, and is too little to let another one in.
    for (double v = scale.low; v <= scale.high + scale.step / 2; v += scale.step) {
        const std::string y = Number(yOf(v));
        html += "<line class=\"grid\" x1=\"" + std::to_string(kPlotLeft) + "\" y1=\"" + y + "\" x2=\"" +
                std::to_string(kPlotLeft + kPlotWidth) + "\" y2=\"" + y + "\"/><text x=\"" +
                std::to_string(kPlotLeft - 6) + "\" y=\"" + y + "\" dy=\"4\" text-anchor=\"end\">" + ValueText(v) +
                "</text>";
    }
    html += "<text class=\"unit\" x=\"" + std::to_string(kPlotLeft - 6) + "\" y=\"" + std::to_string(kTop + plotHeight / 2) +
            "\" dx=\"-40\" text-anchor=\"end\">" + Html(unit) + "</text></g>";
    AppendTimeAxis(html, axis, kTop, plotHeight);
    html += "<rect class=\"frame\" x=\"" + std::to_string(kPlotLeft) + "\" y=\"" + std::to_string(kTop) + "\" width=\"" +
            std::to_string(kPlotWidth) + "\" height=\"" + std::to_string(plotHeight) + "\"/>";

    // Marks: one line per pixel column, its tooltip naming the first mark in it and how many there are. More
    // marked columns than kMarkedColumns would hide the lines; they are left out (the caller says so).
    std::map<int, std::vector<const ChartMark*>> byColumn;
    // The pointers refer into marks, which does not change here. Marks keep their given order
    // within a column, so the tooltip's first is the earliest only if the caller passes them in
    // time order.
    for (const ChartMark& m : marks) byColumn[ColumnOf(axis, m.timeMs)].push_back(&m);
    if (byColumn.size() <= chart::kMarkedColumns)
        for (const auto& column : byColumn) {
            const std::vector<const ChartMark*>& in = column.second;
            const std::string x = Number(XOf(axis, in.front()->timeMs));
            std::string tip = ClockText(in.front()->timeMs) + " " + in.front()->label;
            if (in.size() > 1) tip = std::to_string(in.size()) + " changes; the first: " + tip;
            html += "<line class=\"change\" data-n=\"" + std::to_string(in.size()) + "\" x1=\"" + x + "\" y1=\"" +
                    std::to_string(kTop) + "\" x2=\"" + x + "\" y2=\"" + std::to_string(kTop + plotHeight) + "\"><title>" +
                    Html(tip) + "</title></line>";
        }

    // SVG paints in document order, so the series come last to lie above the grid and the marks.
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::vector<SeriesPoint> points = lines[i].series->Points(axis.startMs, axis.endMs, kPlotWidth);
        const char* colour = ChartColour(i);
        html += "<g class=\"series\" data-series=\"" + Html(lines[i].name) + "\"><polyline fill=\"none\" stroke=\"";
        html += colour;
        html += "\" points=\"";
        for (size_t p = 0; p < points.size(); ++p) {
            if (p > 0) html += ' ';
            html += Number(XOf(axis, points[p].timeMs)) + "," + Number(yOf(points[p].value));
        }
        html += "\"><title>" + Html(lines[i].name) + "</title></polyline>";
        // Few points get a dot each, with time and value in its tooltip. A series of one point
        // depends on this, since a polyline with a single point paints nothing.
        if (points.size() <= chart::kDottedPoints)
            for (const SeriesPoint& p : points)
                html += "<circle class=\"point\" cx=\"" + Number(XOf(axis, p.timeMs)) + "\" cy=\"" + Number(yOf(p.value)) +
                        "\" r=\"3\" fill=\"" + colour + "\"><title>" + ClockText(p.timeMs) + "  " + Html(lines[i].name) +
                        ": " + ValueText(p.value) + (unit.empty() ? "" : " " + Html(unit)) + "</title></circle>";
        html += "</g>";
    }
    html += "</svg>";
}

// Draws one lane per KPI type and, in each, one marker per pixel column that has events.
void AppendEventTimeline(std::string& html, const TimeAxis& axis, const std::vector<TimelineLane>& lanes,
                         const std::vector<ReportEvent>& events) {
    constexpr int kLane = 22;
    const int plotHeight = kLane * static_cast<int>(lanes.size());
    const int height = kTop + plotHeight + kAxisHeight;
    // Finds the lane for an event's type; the lane's index then sets its height on the chart and
    // its colour.
    std::map<int, size_t> laneOf;
    for (size_t i = 0; i < lanes.size(); ++i) laneOf[lanes[i].kpiType] = i;

    html += "<svg class=\"chart timeline\" data-chart=\"events\" width=\"" + std::to_string(kWidth) + "\" height=\"" +
            std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(kWidth) + " " + std::to_string(height) +
            "\" role=\"img\">";
    AppendTimeAxis(html, axis, kTop, plotHeight);
    // Per lane and pixel column: the events in it (indices into events).
    std::vector<std::map<int, std::vector<size_t>>> marks(lanes.size());
    // Indices go in by rising position, so front and back are the earliest and latest of a column
    // as long as the events are in time order. An event whose type has no lane is passed over.
    for (size_t e = 0; e < events.size(); ++e) {
        auto lane = laneOf.find(events[e].kpiType);
        if (lane != laneOf.end()) marks[lane->second][ColumnOf(axis, events[e].timeMs)].push_back(e);
    }
    for (size_t i = 0; i < lanes.size(); ++i) {
        // The middle of the lane: 21 for the first, 43 for the second.
        const std::string y = std::to_string(kTop + kLane * static_cast<int>(i) + kLane / 2);
        html += "<g class=\"lane\" data-kpi=\"" + Html(lanes[i].name) + "\"><line class=\"lane-line\" x1=\"" +
                std::to_string(kPlotLeft) + "\" y1=\"" + y + "\" x2=\"" + std::to_string(kPlotLeft + kPlotWidth) +
                "\" y2=\"" + y + "\"/><text x=\"" + std::to_string(kPlotLeft - 8) + "\" y=\"" + y +
                "\" dy=\"4\" text-anchor=\"end\">" + Html(lanes[i].name) + "</text>";
        for (const auto& column : marks[i]) {
            const std::vector<size_t>& in = column.second;
            const ReportEvent& first = events[in.front()];
            // Long values are cut to keep the tooltips short; the event table has them in full.
            std::string tip = ClockText(first.timeMs) + " " + lanes[i].name + " = " + first.value.substr(0, chart::kTipValue);
            if (in.size() > 1)
                tip = std::to_string(in.size()) + " events from " + ClockText(first.timeMs) + " to " +
                      ClockText(events[in.back()].timeMs) + "; the first:\n" + tip;
            // A marker stands at its first event's exact time and links to that event's row. One
            // that holds several events is drawn slightly larger.
            html += "<a href=\"#ev-" + std::to_string(in.front()) + "\"><circle class=\"event\" data-n=\"" +
                    std::to_string(in.size()) + "\" cx=\"" + Number(XOf(axis, first.timeMs)) + "\" cy=\"" + y +
                    "\" r=\"" + (in.size() > 1 ? "6" : "5") + "\" fill=\"" + ChartColour(i) + "\"><title>" + Html(tip) +
                    "</title></circle></a>";
        }
        html += "</g>";
    }
    html += "</svg>";
}
