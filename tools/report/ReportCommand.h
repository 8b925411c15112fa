// `mdmi report`: a capture replayed as `mdmi replay` does, its KPIs drawn as one HTML page.
#pragma once

#include <cstdio>
#include <string>

#include "tools/replay/ReplayCommand.h"

struct ReportOptions {
    ReplayOptions replay;  // the format is not used
    std::string output;    // the page
    std::string tool;      // "mdmi 1.1", written on the page
};

// Replays, then writes the page (in place only when complete). The replay's notes and summary go to err, and
// a line naming the page. Returns the replay's exit status; a page that cannot be written makes it 1. An
// interrupted replay or one that fails writes no page.
int RunReport(const ReportOptions& options, std::FILE* err);
