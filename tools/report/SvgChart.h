// The report's charts, drawn as inline SVG: line charts of time series and the event timeline, all on one
// time axis and one plot width, so that a dip in a chart and the event under it line up on the page. The
// marks carry their values as tooltips (<title>); an event links to its row of the event table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/report/DownsampledSeries.h"
#include "tools/report/DriveTest.h"

struct TimeAxis {
    uint64_t startMs = 0;
    uint64_t endMs = 0;  // the last time shown (inclusive)
};

namespace chart {
constexpr int kWidth = 1180;    // of every chart
constexpr int kPlotLeft = 200;  // room for the axis and the timeline's lane names
constexpr int kPlotWidth = 960;
// A line of at most this many points also gets a dot per point, each with its value as a tooltip.
constexpr size_t kDottedPoints = 300;
// Marks are drawn while they fall into at most this many pixel columns; more would cover the lines.
constexpr size_t kMarkedColumns = 200;
// The characters of an event's value its marker's tooltip shows (the table row shows it whole).
constexpr size_t kTipValue = 120;
}  // namespace chart

struct ChartLine {
    std::string name;  // "carrier 0", "EARFCN 1850 PCI 202"
    const DownsampledSeries* series = nullptr;
};

// A vertical mark on a chart (a serving cell change), with its tooltip.
struct ChartMark {
    uint64_t timeMs = 0;
    std::string label;
};

// A line chart: id names it (data-chart), the unit labels the values. Each line is a polyline (data-series)
// in the colour of its place; marks falling into one pixel column are drawn as one, and none when they fall
// into more than kMarkedColumns columns (MarkColumns tells).
void AppendLineChart(std::string& html, const std::string& id, const std::string& unit, const TimeAxis& axis,
                     const std::vector<ChartLine>& lines, const std::vector<ChartMark>& marks, int height = 200);

// The pixel columns the marks fall into.
size_t MarkColumns(const TimeAxis& axis, const std::vector<ChartMark>& marks);

// The legend of a chart's lines, as HTML.
void AppendLegend(std::string& html, const std::vector<ChartLine>& lines);

// One lane per event KPI, in the order given (kpi types with their names). Events of a lane that fall into
// one pixel column make one marker (data-n tells how many) that links to the first of them in the event
// table (its row id is "ev-" and its index in events).
struct TimelineLane {
    int kpiType = 0;
    std::string name;
};
void AppendEventTimeline(std::string& html, const TimeAxis& axis, const std::vector<TimelineLane>& lanes,
                         const std::vector<ReportEvent>& events);

// The colour of the line or lane in place i.
const char* ChartColour(size_t i);
// "00:00:01.250" (UTC) of a time in milliseconds since the epoch.
std::string ClockText(uint64_t timeMs);
