// The command line as a new user meets it: help and version, usage errors that name what is wrong and exit
// 2, the KPI catalogue, --kpi by name, number and glob, ISO 8601 base times, messages that never echo raw
// bytes, and a layout that does not load explained in the tool's words.
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "replay_tool/JsonReader.h"
#include "replay_tool/ToolRunner.h"

using namespace replay_test;

namespace {

std::string Layout() { return SampleDir() + "/mdm_layout_desc_sample.dat"; }

// Reads each line as a JSON value of its own and collects the text of the given member: "name" for
// the kpis listing, "kpi" for replay output. A set is returned, so a KPI printed many times counts
// once and order does not matter. A line that is not JSON fails the test, but the lines after it
// are still read.
std::set<std::string> KpiNames(const std::string& jsonLines, const char* member) {
    std::set<std::string> names;
    for (const std::string& line : Lines(jsonLines)) {
        JsonValue v;
        if (!JsonReader::Read(line, v)) {
            ADD_FAILURE() << line;
            continue;
        }
        const JsonValue* name = v.Member(member);
        // A line without the member adds nothing and reports nothing here; the callers notice
        // through the names they then miss.
        if (name != nullptr) names.insert(name->text);
    }
    return names;
}

// Newline is the one control byte allowed, since messages end in it. Tab, escape and DEL count as
// raw, and so does any byte from 0x80 up, which includes UTF-8 text. The loop variable is unsigned
// so that those high bytes do not turn negative and slip past the comparison with 0x80.
bool HasRawControlBytes(const std::string& text) {
    for (unsigned char c : text)
        if ((c < 0x20 && c != '\n') || c == 0x7f || c >= 0x80) return true;
    return false;
}

}  // namespace

// Help is an answer, not an error: it goes to standard output with status 0 and leaves standard
// error empty. The case that names c.dhl and x creates neither file, so --help has to win over the
// rest of the command line.
TEST(CommandLine, HelpAndVersion) {
    struct Case {
        std::vector<std::string> args;
        const char* says;  // on standard output
    } const cases[] = {
        {{"--help"}, "usage: mdmi replay CAPTURE... [options]"},
        {{"-h"}, "mdmi kpis [--json] [--kpi SELECTION]"},
        {{"help"}, "'mdmi COMMAND --help' tells more"},
        {{"replay", "--help"}, "--strict"},
        {{"replay", "-h"}, "2024-05-01T10:00:00Z"},
        {{"replay", "c.dhl", "--layout", "x", "--help"}, "130 or 143 stopped by SIGINT or SIGTERM"},
        {{"capture", "--help"}, "usage: mdmi capture DESCRIPTION OUT.dhl [--layout FILE]"},
        {{"kpis", "--help"}, "usage: mdmi kpis [--json] [--kpi SELECTION]..."},
        {{"--version"}, "253 KPI types"},
    };
    for (const Case& c : cases) {
        // Some cases have a single argument, so the second is added to the trace only if it
        // exists.
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        const ToolResult r = RunTool(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

// Usage errors name what is wrong and exit 2; nothing is read or printed.
TEST(CommandLine, UsageErrorsAreNamedAndExitTwo) {
    // The capture is real and sound enough to replay, so a failure below comes from the command
    // line and not from a missing file.
    TempDir dir;
    const std::string capture = MakeSampleCapture(dir);
    ASSERT_FALSE(capture.empty());
    // Starts from a command line that is complete without the additions, so the arguments a case
    // appends are the one thing wrong with it.
    auto replay = [&](std::vector<std::string> more) {
        std::vector<std::string> args = {"replay", capture, "--layout", Layout()};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* message;
    } const cases[] = {
        {"no command", {}, "usage: mdmi replay"},
        {"unknown command", {"replay-all"}, "mdmi: unknown command replay-all"},
        {"unknown option", replay({"--frobnicate"}), "mdmi replay: unknown option --frobnicate\nTry 'mdmi replay --help'."},
        {"misspelt option", replay({"--fromat", "json"}), "unknown option --fromat (did you mean --format?)"},
        {"missing value", replay({"--kpi"}), "mdmi replay: --kpi needs a value (SELECTION)"},
        {"value for a flag", replay({"--strict=yes"}), "mdmi replay: --strict takes no value"},
        {"no capture", {"replay", "--layout", Layout()}, "mdmi replay: name a capture"},
        {"unknown format", replay({"--format", "xml"}), "unknown format 'xml' (text, json, hex or csv)"},
        {"empty KPI selection", replay({"--kpi", ""}), "--kpi takes KPI names, numbers or globs; '' has an empty one"},
        {"empty item in a KPI list", replay({"--kpi", "cellIdValue,,ratEvent"}), "'cellIdValue,,ratEvent' has an empty one"},
        {"unknown KPI", replay({"--kpi", "cellIdVal"}), "no KPI is named cellIdVal (did you mean cellIdValue?)"},
        {"KPI without a translator", replay({"--kpi", "makeCall"}), "KPI makeCall (4) has no translator"},
        {"KPI number out of range", replay({"--kpi", "253"}), "no KPI has the number 253 (0 to 252)"},
        {"glob matching nothing", replay({"--kpi", "zz*"}), "no translated KPI matches 'zz*'"},
        {"base time that is no time", replay({"--base-time", "2024-05-01T10:00:00"}), "--base-time takes microseconds"},
        {"log level out of range", replay({"--log-level", "9"}), "--log-level takes 2 (verbose) to 8 (silent), not '9'"},
        {"capture without its output", {"capture", "d.txt"}, "mdmi capture: name the description and the capture"},
        {"kpis with an unknown KPI", {"kpis", "--kpi", "nope"}, "mdmi kpis: no KPI is named nope"},
        {"kpis with an argument", {"kpis", "all"}, "mdmi kpis: unexpected 'all'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolResult r = RunTool(c.args);
        // Status 2 sets a usage error apart from the 1 that the tests below expect for a layout
        // that does not load or a missing temporary folder.
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST(CommandLine, KpisListsTheCatalogue) {
    const ToolResult table = RunTool({"kpis"});
    ASSERT_EQ(table.status, 0) << table.err;
    const std::vector<std::string> rows = Lines(table.out);
    ASSERT_EQ(rows.size(), 254u) << "a header and 253 KPI types";
    EXPECT_EQ(rows[0].substr(0, 9), "  #  name");
    // The checks on the row run only if the row is found; this flag makes the test fail when
    // cellIdValue is not listed at all.
    bool cell = false;
    for (const std::string& row : rows) {
        // The first six columns are single words, so splitting at white space reads them. The
        // inputs come last and may hold spaces, as "icd-record 0x7100" does, so they are taken as
        // the rest of the line. The header passes through here too and is dropped because its
        // second word is "name".
        std::istringstream in(row);
        std::string number, name, oid, group, type, translated, inputs;
        in >> number >> name >> oid >> group >> type >> translated;
        std::getline(in, inputs);
        if (name != "cellIdValue") continue;
        cell = true;
        // The number in the table is the one --kpi accepts: 62 selects cellIdValue in the
        // selections below.
        EXPECT_EQ(number, "62");
        EXPECT_EQ(oid, "1.2.2.2.8");
        EXPECT_EQ(translated, "yes");
        EXPECT_NE(inputs.find("icd-record 0x7100"), std::string::npos) << row;
    }
    EXPECT_TRUE(cell);

    const ToolResult json = RunTool({"kpis", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const std::vector<std::string> lines = Lines(json.out);
    // JSON has no header line, so there is one line fewer than in the table: 253, for the numbers
    // 0 to 252.
    ASSERT_EQ(lines.size(), 253u);
    // Counted from the listing and then looked for in the --version text, so the two must agree
    // without the number of translated KPIs being written into this test.
    size_t translated = 0;
    for (const std::string& line : lines) {
        JsonValue v;
        ASSERT_TRUE(JsonReader::Read(line, v)) << line;
        for (const char* member : {"kpiType", "name", "oid", "group", "asnType", "translated", "inputs"})
            EXPECT_NE(v.Member(member), nullptr) << member << " in " << line;
        const JsonValue* t = v.Member("translated");
        if (t != nullptr && t->boolean) {
            ++translated;
            EXPECT_FALSE(v.Member("inputs")->items.empty()) << "a translated KPI names its inputs: " << line;
        }
    }
    EXPECT_NE(RunTool({"--version"}).out.find(std::to_string(translated) + " translated"), std::string::npos);

    // Names, numbers and globs, the untranslated ones among them when listing.
    const ToolResult some = RunTool({"kpis", "--json", "--kpi", "62,mac*", "--kpi", "makeCall"});
    ASSERT_EQ(some.status, 0) << some.err;
    const std::set<std::string> names = KpiNames(some.out, "name");
    // The two checks work as a pair: this one proves that the number, the glob and the second
    // --kpi each added something, the loop below that nothing else came in. makeCall has no
    // translator, so replay refuses it, while the listing accepts it.
    EXPECT_TRUE(names.count("cellIdValue") && names.count("makeCall") && names.count("macOtaMessages")) << some.out;
    for (const std::string& name : names)
        EXPECT_TRUE(name == "cellIdValue" || name == "makeCall" || name.compare(0, 3, "mac") == 0) << name;
}

TEST(CommandLine, ReplaySelectsKpisByNameNumberAndGlob) {
    TempDir dir;
    const std::string capture = MakeSampleCapture(dir);
    ASSERT_FALSE(capture.empty());
    std::vector<std::string> args = SampleReplayArgs(capture, "json");
    // Items of a comma list and repeated --kpi options add up: 62 gives cellIdValue, dl*Value the
    // three dl names expected below, and the second option deviceName. The sets are compared
    // whole, so a KPI too many fails as well as one missing.
    args.insert(args.end(), {"--kpi", "62,dl*Value", "--kpi", "deviceName"});
    const ToolResult r = RunTool(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(KpiNames(r.out, "kpi"),
              (std::set<std::string>{"cellIdValue", "dlBandwidthValue", "dlFrequencyValue", "dlPhysLayerThroughputValue",
                                     "deviceName"}));
}

// A base time as ISO 8601 is the same instant as its microseconds.
TEST(CommandLine, BaseTimeTakesIso8601) {
    TempDir dir;
    const std::string capture = MakeSampleCapture(dir);
    ASSERT_FALSE(capture.empty());
    // Runs the same replay with only the base time changed, so any difference in the output comes
    // from how that time was read.
    auto run = [&](const std::string& base) {
        std::vector<std::string> args = SampleReplayArgs(capture, "hex");
        args.insert(args.end(), {"--base-time", base});
        return RunTool(args);
    };
    const ToolResult micros = run("1714557600000000");
    ASSERT_EQ(micros.status, 0) << micros.err;
    // The option takes microseconds and the output shows milliseconds: 1714557600000000 / 1000 =
    // 1714557600000, which is 13 digits.
    EXPECT_EQ(micros.out.substr(0, 13), "1714557600000") << "the first KPI is at modem time 0";
    // All four are 10:00 UTC: 12:00 less 2 hours, and 05:30 plus 4 hours 30 minutes. Between them
    // they cover Z, an offset with and without its colon, a time without seconds, and a fraction
    // of six digits.
    for (const char* iso : {"2024-05-01T10:00:00Z", "2024-05-01T12:00:00+02:00", "2024-05-01T05:30-0430",
                            "2024-05-01T10:00:00.000000Z"}) {
        SCOPED_TRACE(iso);
        const ToolResult r = run(iso);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, micros.out);
    }
}

// What the tool echoes of its inputs is escaped: a binary line, option or path never reaches the terminal raw.
TEST(CommandLine, MessagesNeverEchoRawBytes) {
    TempDir dir;
    // The first line is valid, so the reader gets as far as the binary one. The message quotes
    // just the first word of that line, which is why "garbage" is not in the expected text.
    WriteFile(dir / "d.txt", std::string("time 0\n\x01\x1b[2J\xff\xfe garbage\n"));
    WriteFile(dir / "ap.txt", std::string("0 plugin 1 \x07\x80\n"));
    const std::string capture = MakeSampleCapture(dir);
    ASSERT_FALSE(capture.empty());
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // The doubled backslashes stand for the literal characters \x1b and so on, as the message
        // must print them. Printable bytes between them, such as "[2J", stay as they are.
        const char* escaped;
    } const cases[] = {
        {"description line", {"capture", dir / "d.txt", dir / "out.dhl"}, "unknown line kind '\\x01\\x1b[2J\\xff\\xfe'"},
        {"AP records line", {"replay", capture, "--layout", Layout(), "--ap", dir / "ap.txt"}, ":1: unexpected '\\x07\\x80' after plugin 1"},
        {"option", {"replay", capture, std::string("--\x1b]0;x\x07")}, "unknown option --\\x1b]0;x\\x07"},
        {"path", {"replay", dir / "\x1b[31mred"}, "/\\x1b[31mred: cannot open the capture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolResult r = RunTool(c.args);
        // The cases fail in different ways, the unknown option being a usage error with status 2,
        // so only a non-zero status is asked for.
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(c.escaped), std::string::npos) << r.err;
        // Looks at all of standard error, so a raw copy elsewhere in the message fails even if the
        // escaped text is there.
        EXPECT_FALSE(HasRawControlBytes(r.err)) << r.err;
    }
}

// A layout that does not load is explained in the tool's words; the monitor's own lines follow only at
// --log-level 3.
TEST(CommandLine, LayoutThatDoesNotLoadIsExplained) {
    TempDir dir;
    const std::string capture = MakeSampleCapture(dir);
    ASSERT_FALSE(capture.empty());
    const std::string ota = "#OTA_INFO\nOTA_TRACE_ID_OFFSET,4,4\nOTA_SIM_IDX_OFFSET,2,1\n";
    struct Case {
        const char* name;
        std::string layout;
        std::string reason;
        const char* monitorLine;
    } const cases[] = {
        {"no OTA section", "#MSG_INFO\nMSG_ID_OFFSET,4,4\nSIM_IDX_OFFSET,2,1\n",
         "it has no OTA_TRACE_ID_OFFSET line in a #OTA_INFO section", "E/libmdmonitor: m_otaTraceID wasn't loaded!"},
        {"a line it cannot read", ota + "#MSG_INFO\nMSG_ID_OFFSET,0,4\r\n",
         "line 5 is not one the monitor reads: MSG_ID_OFFSET,0,4\\r", "E/libmdmonitor: Failed to collect information"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "bad.dat", c.layout);
        const std::vector<std::string> args = {"replay", capture, "--layout", dir / "bad.dat"};
        const ToolResult quiet = RunTool(args, {"MDMI_LOG_PRIORITY"});
        EXPECT_EQ(quiet.status, 1);
        const std::string said = "mdmi replay: " + dir / "bad.dat" + ": the layout description does not load: " + c.reason + "\n";
        // Compares the whole of standard error, not a part, which proves that no monitor line
        // appears without --log-level.
        EXPECT_EQ(quiet.err, said) << "the tool's words alone";

        std::vector<std::string> verbose = args;
        verbose.insert(verbose.end(), {"--log-level", "3"});
        const ToolResult shown = RunTool(verbose, {"MDMI_LOG_PRIORITY"});
        EXPECT_EQ(shown.status, 1);
        ASSERT_EQ(shown.err.substr(0, said.size()), said) << "the tool's words first\n" << shown.err;
        // The search starts behind the tool's own sentence, so the monitor's line has to come
        // after it. The assertion above makes that offset meaningful by first proving that the
        // output begins with the sentence.
        EXPECT_NE(shown.err.find(c.monitorLine, said.size()), std::string::npos) << shown.err;
    }
}

TEST(CommandLine, MissingTemporaryFolderIsNamed) {
    TempDir dir;
    const std::string capture = MakeSampleCapture(dir);
    ASSERT_FALSE(capture.empty());
    // The folder "gone" is never created, while the capture and the layout are good, so the
    // temporary folder is the only thing that can fail. The message has to name both the path and
    // the variable it came from.
    const ToolResult r = RunTool({"replay", capture, "--layout", Layout()}, {"TMPDIR=" + dir / "gone"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot make a folder for the layout in " + dir / "gone" + " (TMPDIR): No such file or directory"),
              std::string::npos)
        << r.err;
}

// mdmi-host stamps every input, whatever its kind, with one clock: the wall-clock time it is translated.
TEST(CommandLine, HostStampsEveryInputWithTheWallClock) {
    // Whole milliseconds in the type std::stoull returns, so the stamps compare directly without
    // mixing signed and unsigned values.
    auto nowMs = [] {
        return static_cast<unsigned long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    };
    ToolIo io;
    io.program = "mdmi-host";
    // The two readings enclose the whole run of the host, so each stamp must lie between them.
    // Both bounds are inclusive because a quick run may start, stamp and end within one
    // millisecond.
    const unsigned long long before = nowMs();
    const ToolResult r = RunTool({SampleDir() + "/first_inputs.txt"}, {}, io);
    const unsigned long long after = nowMs();
    ASSERT_EQ(r.status, 0) << r.err;
    size_t stamped = 0;
    for (const std::string& line : Lines(r.out)) {
        const size_t at = line.find(" time ");
        if (line.compare(0, 5, "line ") != 0 || at == std::string::npos) continue;
        // Skips the six characters of " time "; std::stoull then stops at the first character that
        // is not a digit, so text after the stamp does no harm.
        const unsigned long long ms = std::stoull(line.substr(at + 6));
        EXPECT_GE(ms, before) << line;
        EXPECT_LE(ms, after) << line;
        ++stamped;
    }
    // Without this count the test would pass on output that has no stamped line, since the loop
    // would check nothing.
    EXPECT_GE(stamped, 10u) << r.out;
}
