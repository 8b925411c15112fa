// The replay tool's refusals (each names what is wrong and exits non-zero), its KPI filter, and a capture
// larger than the monitor's trap ring, which must arrive whole.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "replay_tool/ToolRunner.h"

using namespace replay_test;

namespace {

// Runs the replay tool through RunTool and judges it by its exit status, standard output and
// standard error. The refusals are a table: each row gives arguments, files and an expected
// message, and one loop writes the files into a new folder, puts its path in for "@" and runs the
// tool. The other two tests make a capture first, replay it, and check the KPI lines and the
// summary on standard error. Messages and summary are matched as text, spacing included, so a
// change of the tool's wording needs the same change here.
std::string Layout() { return SampleDir() + "/mdm_layout_desc_sample.dat"; }

struct Refusal {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the test's folder
    // The contents are written as they stand, with no "@" expanded. Rows about a missing file
    // leave that file out of this list.
    std::vector<std::pair<std::string, std::string>> files;  // written into the folder first
    // 1 when a named file cannot be used, 2 when the command line itself is wrong, such as an
    // unknown KPI or format.
    int status;
    const char* message;  // part of what the tool says on stderr ("@" for the folder)
};

// The sample layout with one line changed.
std::string LayoutWith(const std::string& from, const std::string& to) {
    std::string text = ReadFile(Layout());
    const size_t at = text.find(from);
    // Only the first match is replaced, and a text without a match comes back unchanged. The
    // SIM_IDX_OFFSET row starts its search with a newline so that it can match only at the start
    // of a line.
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::string Expand(const std::string& s, const TempDir& dir) {
    std::string out;
    // Each "@" becomes the folder, so a row cannot use a literal one in its arguments or message.
    for (char c : s) out += c == '@' ? dir.path() : std::string(1, c);
    return out;
}

}  // namespace

TEST(ReplayTool, RefusesBadInputsWithAClearMessage) {
    const std::string sync = std::string("\xAC\xDB\xCF\xE5", 4);
    // The length has to be given: the first byte is zero, and a string made from the bare literal
    // would end there and be empty. Keep it in step with the bytes.
    const std::string timeFrame = sync + std::string("\x00\x05\x06\x00\x00\x00\x01\x00\x00\x00", 10);
    const std::string rat = "em MSG_ID_EM_L4C_MDMI_RAT_INFO_IND 0 mdmi_rat_info=1\n";
    const Refusal cases[] = {
        {"missing capture", {"replay", "@/none.dhl", "--layout", Layout()}, {}, 1,
         "@/none.dhl: cannot open the capture: No such file or directory"},
        {"capture is a folder", {"replay", "@", "--layout", Layout()}, {}, 1, "@: is a directory, not a file"},
        {"layout is a folder", {"replay", "@/c.dhl", "--layout", "@"}, {{"c.dhl", timeFrame}}, 1, "@: is a directory, not a file"},
        {"empty capture", {"replay", "@/empty.dhl", "--layout", Layout()}, {{"empty.dhl", ""}}, 1,
         "@/empty.dhl: the capture holds no DHL frames"},
        {"empty capture with AP records", {"replay", "@/empty.dhl", "--layout", Layout(), "--ap", "@/ap.txt"},
         {{"empty.dhl", ""}, {"ap.txt", "0 plugin 0\n10 ap 21 1 01000000 00 07000000 05000000 333130323630 54657374\n"}}, 1,
         "@/empty.dhl: the capture holds no DHL frames"},
        {"capture that does not read", {"replay", "/proc/self/mem", "--layout", Layout()}, {}, 1,
         "/proc/self/mem: read error: Input/output error"},
        {"another copy of the plug-in", {"replay", "@/c.dhl", "--layout", Layout(), "--library", "@/libmdmi.so"},
         {{"c.dhl", timeFrame}, {"libmdmi.so", ReadFile(MDMI_LIBRARY_PATH)}}, 1,
         "@/libmdmi.so: not the libmdmi.so this tool is linked with"},
        {"garbage only", {"replay", "@/junk.dhl", "--layout", Layout()}, {{"junk.dhl", "not a capture at all" + sync}}, 1,
         "@/junk.dhl: the capture holds no DHL frames"},
        {"layout that does not load", {"replay", "@/c.dhl", "--layout", "@/bad.dat"},
         {{"c.dhl", sync + std::string("\x00\x05\x06\x00\x00\x00\x01\x00\x00\x00", 10)}, {"bad.dat", "#MSG_INFO\nMSG_ID_OFFSET,4\n"}}, 1,
         "@/bad.dat: the layout description does not load"},
        {"missing layout", {"replay", "@/c.dhl", "--layout", "@/none.dat"},
         {{"c.dhl", sync + std::string("\x00\x05\x06\x00\x00\x00\x01\x00\x00\x00", 10)}}, 1,
         "@/none.dat: cannot open the layout"},
        {"malformed AP record", {"replay", "@/c.dhl", "--layout", Layout(), "--ap", "@/ap.txt"},
         {{"c.dhl", sync + std::string("\x00\x05\x06\x00\x00\x00\x01\x00\x00\x00", 10)},
          {"ap.txt", "# records\n0 plugin 0\n5 ap 21 1 01zz\n"}}, 1, "@/ap.txt:3: malformed hex bytes"},
        {"AP record without a time", {"replay", "@/c.dhl", "--layout", Layout(), "--ap", "@/ap.txt"},
         {{"c.dhl", sync + std::string("\x00\x05\x06\x00\x00\x00\x01\x00\x00\x00", 10)}, {"ap.txt", "plugin 0\n"}}, 1,
         "@/ap.txt:1: expected a time"},
        {"AP records out of order", {"replay", "@/c.dhl", "--layout", Layout(), "--ap", "@/ap.txt"},
         {{"c.dhl", sync + std::string("\x00\x05\x06\x00\x00\x00\x01\x00\x00\x00", 10)}, {"ap.txt", "2s plugin 0\n1s plugin 1\n"}}, 1,
         "@/ap.txt:2: time 1s goes back"},
        {"modem input in the AP records", {"replay", "@/c.dhl", "--layout", Layout(), "--ap", "@/ap.txt"},
         {{"c.dhl", sync + std::string("\x00\x05\x06\x00\x00\x00\x01\x00\x00\x00", 10)}, {"ap.txt", "0 icd-record 0x7100 1 00\n"}}, 1,
         "@/ap.txt:1: only ap and plugin inputs belong here"},
        {"missing AP records", {"replay", "@/c.dhl", "--layout", Layout(), "--ap", "@/none.txt"},
         {{"c.dhl", sync + std::string("\x00\x05\x06\x00\x00\x00\x01\x00\x00\x00", 10)}}, 1,
         "@/none.txt: cannot open the AP records file"},
        {"unknown KPI", {"replay", "@/c.dhl", "--layout", Layout(), "--kpi", "cellIdValue,noSuchKpi"},
         {{"c.dhl", sync + std::string("\x00\x05\x06\x00\x00\x00\x01\x00\x00\x00", 10)}}, 2,
         "no KPI is named noSuchKpi"},
        {"unknown format", {"replay", "@/c.dhl", "--format", "xml"}, {}, 2, "unknown format 'xml'"},
        {"no capture named", {"replay", "--layout", Layout()}, {}, 2, "mdmi replay: name a capture"},
        {"description with an unknown line", {"capture", "@/d.txt", "@/out.dhl"}, {{"d.txt", "time 0\nframes 5 00\n"}}, 1,
         "@/d.txt:2: unknown line kind 'frames'"},
        // Input lines: the ranges of IDs and versions, nothing after a plug-in value id.
        {"AP message ID above 35", {"replay", "@/c.dhl", "--layout", Layout(), "--ap", "@/ap.txt"},
         {{"c.dhl", timeFrame}, {"ap.txt", "0 ap 35 1\n1 ap 36 1 00\n"}}, 1, "@/ap.txt:2: AP message ID 36 is not 0 to 35"},
        {"negative AP message ID", {"replay", "@/c.dhl", "--layout", Layout(), "--ap", "@/ap.txt"},
         {{"c.dhl", timeFrame}, {"ap.txt", "0 ap -1 1\n"}}, 1, "@/ap.txt:1: AP message ID -1 is not 0 to 35"},
        {"plug-in value with more after it", {"replay", "@/c.dhl", "--layout", Layout(), "--ap", "@/ap.txt"},
         {{"c.dhl", timeFrame}, {"ap.txt", "0 plugin 0\n0 plugin 1 00\n"}}, 1, "@/ap.txt:2: unexpected '00' after plugin 1"},
        {"ICD record version above 255", {"capture", "@/d.txt", "@/out.dhl"},
         {{"d.txt", "icd-record 0x7100 255\nicd-record 0x7100 256 00\n"}}, 1, "@/d.txt:2: the ICD version 256 is not 0 to 255"},
        {"negative ICD event version", {"capture", "@/d.txt", "@/out.dhl"}, {{"d.txt", "icd-event 0x7101 -1\n"}}, 1,
         "@/d.txt:1: the ICD version -1 is not 0 to 255"},
        {"ICD event version 1 above 255", {"capture", "@/d.txt", "@/out.dhl"}, {{"d.txt", "time 0\nicd-event-v1 0x7102 0x100\n"}}, 1,
         "@/d.txt:2: the ICD version 0x100 is not 0 to 255"},
        // A layout may place a field anywhere; the frame is never made for one that lies beyond a DHL frame.
        {"layout with the SIM field beyond a frame", {"capture", "@/d.txt", "@/out.dhl", "--layout", "@/far.dat"},
         {{"d.txt", rat}, {"far.dat", LayoutWith("\nSIM_IDX_OFFSET,2,1", "\nSIM_IDX_OFFSET,4000000000000,1")}}, 1,
         "@/d.txt:1: SIM_IDX_OFFSET ends at byte 4000000000001, beyond the 65535 bytes of a DHL frame"},
        {"layout with a field beyond a frame", {"capture", "@/d.txt", "@/out.dhl", "--layout", "@/far.dat"},
         {{"d.txt", rat}, {"far.dat", LayoutWith("mdmi_rat_info,16,4", "mdmi_rat_info,18446744073709551612,4")}}, 1,
         "@/d.txt:1: MSG_ID_EM_L4C_MDMI_RAT_INFO_IND field mdmi_rat_info ends at byte 18446744073709551615, beyond the"},
        {"layout with a field just past a frame", {"capture", "@/d.txt", "@/out.dhl", "--layout", "@/far.dat"},
         {{"d.txt", rat}, {"far.dat", LayoutWith("mdmi_rat_info,16,4", "mdmi_rat_info,65532,4")}}, 1,
         "@/d.txt:1: MSG_ID_EM_L4C_MDMI_RAT_INFO_IND field mdmi_rat_info ends at byte 65536, beyond the 65535 bytes"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row, since rows reuse names such as c.dhl, and a leftover file
        // would spoil the rows that need one to be missing.
        TempDir dir;
        for (const auto& f : c.files) WriteFile(dir / f.first, f.second);
        std::vector<std::string> args;
        for (const std::string& a : c.args) args.push_back(Expand(a, dir));
        const ToolResult r = RunTool(args);
        // These are EXPECT checks, so one failing row does not stop the rest; the trace above
        // tells which row it was.
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(Expand(c.message, dir)), std::string::npos) << r.err;
        // Each row of the table expects a non-zero status, so both checks run for all of them.
        // Only the capture rows name out.dhl, so the second check has weight for those alone.
        if (c.status != 0) {
            EXPECT_EQ(r.out, "") << "a refused replay prints no KPIs";
            EXPECT_FALSE(FileExists(dir / "out.dhl")) << "a refused capture leaves no file";
        }
    }
}

TEST(ReplayTool, KpiFilterKeepsOnlyTheNamedKpis) {
    TempDir dir;
    const std::string capture = MakeSampleCapture(dir);
    // Stops here, as a replay of an empty path would fail for a reason that has nothing to do with
    // the filter.
    ASSERT_FALSE(capture.empty());
    std::vector<std::string> args = SampleReplayArgs(capture, "json");
    // Names add up within a comma list and across repeated options, so three KPIs are asked for.
    args.insert(args.end(), {"--kpi", "cellIdValue,ratEvent", "--kpi", "deviceName"});
    const ToolResult r = RunTool(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    // ASSERT, because the lines are indexed below. Their order is the replay's, not that of the
    // options: deviceName is named last and printed first.
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_NE(lines[0].find("\"kpi\":\"deviceName\""), std::string::npos);
    EXPECT_NE(lines[1].find("\"kpi\":\"cellIdValue\",\"kpiType\":62"), std::string::npos);
    EXPECT_NE(lines[2].find("\"kpi\":\"ratEvent\""), std::string::npos);
    // Only what those KPIs take is subscribed: the serving cell record (twice in the sample), the RAT message
    // and the time frame ahead of it.
    EXPECT_NE(r.err.find("traps delivered  4 (EM 1, PSTIME 1, ICD record 2)"), std::string::npos) << r.err;
}

// 4000 records of 1 KiB are twice the sender's 2 MiB ring: fed as fast as the file reads, most would be
// dropped; the replay waits for its client instead, so every record makes its KPI.
TEST(ReplayTool, CaptureLargerThanTheTrapRingArrivesWhole) {
    TempDir dir;
    // These 32 bytes and the 1000 added below make 1032 a record, so 4000 records come to 4128000
    // bytes against a ring of 2097152. With much less padding or fewer repeats the whole capture
    // would fit in the ring and the test would prove nothing.
    std::string body = "00 00 0300 0000 0000 3601 0401 03 64 32 000000 3412 3a070000 8a4d0000 e8030000";
    for (int i = 0; i < 1000; ++i) body += " 5a";
    // Each pass moves the time on by 1 ms and adds one record, which gives two frames a pass.
    WriteFile(dir / "big.txt", "repeat 4000\ntime +1ms\nicd-record 0x7100 1 " + body + "\nend\n");
    const ToolResult made = RunTool({"capture", dir / "big.txt", dir / "big.dhl"});
    ASSERT_EQ(made.status, 0) << made.err;
    // With cellIdValue as the only KPI, ICD records are the only traps subscribed, so the counts
    // below can be exact.
    const ToolResult r = RunTool({"replay", dir / "big.dhl", "--layout", Layout(), "--kpi", "cellIdValue", "--format", "hex"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The records are identical, so a lost one shows only in the number of lines.
    EXPECT_EQ(Lines(r.out).size(), 4000u);
    EXPECT_NE(r.err.find("traps delivered  4000 (ICD record 4000); discarded 0;"), std::string::npos) << r.err;
    // 4000 time frames and 4000 records are read, yet 4000 traps are delivered, because this KPI
    // does not take the time frames.
    EXPECT_NE(r.err.find("frames read      8000 "), std::string::npos) << r.err;
}
