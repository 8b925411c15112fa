#include "tools/report/ReportCommand.h"

#include <chrono>

#include "tools/common/FilePaths.h"
#include "tools/common/OutputFile.h"
#include "tools/common/PrintableText.h"
#include "tools/report/DriveTestSink.h"
#include "tools/report/ReportPage.h"

int RunReport(const ReportOptions& o, std::FILE* err) {
    auto say = [&](const std::string& text) { std::fprintf(err, "mdmi report: %s\n", PrintableText(text).c_str()); };
    const auto started = std::chrono::steady_clock::now();
    // The page may be none of the inputs: refused before the replay, which may take a while. It is opened
    // only once the replay is done, so that a replay killed half-way leaves no file behind.
    std::vector<NamedInput> inputs;
    for (const std::string& c : o.replay.captures)
        if (c != "-") inputs.emplace_back(c, "the capture " + c);
    if (!o.replay.layout.empty()) inputs.emplace_back(o.replay.layout, "the layout " + o.replay.layout);
    if (!o.replay.apRecords.empty()) inputs.emplace_back(o.replay.apRecords, "the AP records file " + o.replay.apRecords);
    const FileIdentity target = IdentityOf(o.output);
    for (const NamedInput& input : inputs)
        if (target == IdentityOf(input.first)) {
            say(o.output + ": the output is " + input.second);
            return kReplayFailed;
        }
    DriveTestSink sink;
    ReplayReport replay;
    const int status = RunReplay(o.replay, sink, err, &replay);
    // The replay ran to its summary (a damaged capture under --strict among it), or wrote nothing.
    if (replay.captures.empty() || replay.interruptedBy != 0) return status;
    ReportHeader header;
    header.captures = o.replay.captures;
    header.layout = o.replay.layout;
    header.apRecords = o.replay.apRecords;
    header.kpis = o.replay.kpis;
    header.tool = o.tool;
    const DriveTest& test = sink.Finish();
    const std::string html = ReportPage(header, test, replay);
    OutputFile page;
    if (!page.Open(o.output, inputs) || !page.Write(html.data(), html.size()) || !page.Commit()) {
        say(page.error());
        page.Abandon();
        return kReplayFailed;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char line[64];
    std::snprintf(line, sizeof line, "%.1f KiB, %zu events, %.2f s", static_cast<double>(html.size()) / 1024.0,
                  test.events.size(), seconds);
    say("wrote " + o.output + " (" + line + ")");
    return status;
}
