// `mdmi kpis`: the KPI catalogue of the linked plug-in, as a table or as one JSON object a line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct KpisOptions {
    bool json = false;
    std::vector<std::string> kpis;  // --kpi arguments; none: every KPI
};

// Prints the catalogue to out, messages to err; the exit status (0, 1 the plug-in does not load, 2 a --kpi
// that names nothing).
int RunKpis(const KpisOptions& options, std::FILE* out, std::FILE* err);
