// The drive-test report as one self-contained HTML page: a header (the captures, the time span, the layout,
// the tool), the serving cell's RSRP, RSRQ and SINR per carrier with its cell changes marked, the neighbour
// cells' RSRP, the throughput KPIs, the event timeline and table, the cells seen, the KPI counts and the
// replay's integrity summary. Everything is inline (styles, charts, the one small script): the page reaches
// nothing outside itself when opened.
#pragma once

#include <string>
#include <vector>

#include "tools/replay/ReplaySummary.h"
#include "tools/report/DriveTest.h"

struct ReportHeader {
    std::vector<std::string> captures;
    std::string layout;     // as named; "" when found where the monitor looks on a device
    std::string apRecords;  // "" when none
    std::vector<std::string> kpis;  // the KPI selection; none: every KPI
    std::string tool;       // "mdmi 1.1"
};

// Neighbour cells drawn (the ones measured most); the others are in the cells table.
constexpr size_t kNeighbourLines = 8;

std::string ReportPage(const ReportHeader& header, const DriveTest& test, const ReplayReport& replay);
