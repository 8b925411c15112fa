// The bundled sample replayed end to end through the built tool: capture description -> DHL file ->
// monitor core -> HIDL client -> plug-in -> printed KPIs.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "asn_application.h"
#include "der_encoder.h"
#include "support/PluginHarness.h"
#include "tools/common/AsnValueText.h"
#include "tools/common/InputFile.h"
#include "tools/common/TrapMessage.h"
#include "replay_tool/ToolRunner.h"

using namespace replay_test;

namespace {

class SampleReplay : public ::testing::Test {
protected:
    void SetUp() override {
        capture = MakeSampleCapture(dir);
        ASSERT_FALSE(capture.empty()) << "mdmi capture failed on the sample";
    }
    TempDir dir;
    std::string capture;
};

// The text after "key": up to the next comma of the top-level object (values here hold no commas).
std::string Member(const std::string& line, const std::string& key) {
    const std::string tag = "\"" + key + "\":";
    const size_t at = line.find(tag);
    if (at == std::string::npos) return std::string();
    const size_t start = at + tag.size();
    const size_t end = line.find(',', start);
    std::string v = line.substr(start, end - start);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    return v;
}

// The value member, which the tool writes last.
std::string ValueOf(const std::string& line) {
    const size_t at = line.find(",\"value\":");
    if (at == std::string::npos || line.empty() || line.back() != '}') return std::string();
    return line.substr(at + 9, line.size() - at - 10);
}

}  // namespace

TEST_F(SampleReplay, JsonOutputMatchesTheCheckedInExpectation) {
    const ToolResult r = RunTool(SampleReplayArgs(capture, "json"));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> expected = Lines(ReadFile(std::string(MDMI_SOURCE_DIR) + "/tests/replay_tool/expected_sample.jsonl"));
    const std::vector<std::string> actual = Lines(r.out);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) EXPECT_EQ(actual[i], expected[i]) << "line " << i + 1;
    // Nothing lost on the way and every modem frame got through the monitor.
    EXPECT_NE(r.err.find("discarded 0;"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("not handled by the monitor: 0"), std::string::npos) << r.err;
}

TEST_F(SampleReplay, EveryTranslatorBuiltSoFarProducesAValue) {
    const ToolResult r = RunTool(SampleReplayArgs(capture, "json"));
    ASSERT_EQ(r.status, 0) << r.err;
    std::set<std::string> produced;
    for (const std::string& line : Lines(r.out)) produced.insert(Member(line, "kpi"));
    auto& h = mdmi_test::PluginHarness::Get();
    for (int k = 0; k < h.manager()->getKpiSize(); ++k) {
        const BaseTranslator* t = h.translator(k);
        // fooBar exists to exercise the AP path and never makes a value.
        if (t == nullptr || t->kpiName() == "fooBar") continue;
        EXPECT_TRUE(produced.count(t->kpiName())) << t->kpiName() << " got no input from the sample";
    }
}

// Each trap message of the hex output, decoded again with its KPI's type, re-encodes to the same bytes and
// renders as the value the JSON output printed for it.
TEST_F(SampleReplay, EachTrapMessageDecodesToThePrintedValue) {
    const ToolResult json = RunTool(SampleReplayArgs(capture, "json"));
    const ToolResult hex = RunTool(SampleReplayArgs(capture, "hex"));
    ASSERT_EQ(json.status, 0) << json.err;
    ASSERT_EQ(hex.status, 0) << hex.err;
    const std::vector<std::string> jsonLines = Lines(json.out), hexLines = Lines(hex.out);
    ASSERT_EQ(jsonLines.size(), hexLines.size());
    auto& h = mdmi_test::PluginHarness::Get();
    for (size_t i = 0; i < jsonLines.size(); ++i) {
        SCOPED_TRACE(jsonLines[i]);
        std::istringstream in(hexLines[i]);
        std::string timeText, kpi, oid, hexText;
        in >> timeText >> kpi >> oid >> hexText;
        std::vector<uint8_t> message;
        ASSERT_TRUE(AppendInputHex(hexText, message));
        TrapMessage trap;
        ASSERT_TRUE(ParseTrapMessage(message.data(), message.size(), trap));
        EXPECT_EQ(kpi, Member(jsonLines[i], "kpi"));
        EXPECT_EQ(trap.oidText, Member(jsonLines[i], "oid"));
        EXPECT_EQ(std::to_string(trap.timeMillis), Member(jsonLines[i], "time_ms"));
        asn_TYPE_descriptor_t* d = h.descriptor(std::stoi(Member(jsonLines[i], "kpiType")));
        ASSERT_NE(d, nullptr);
        void* value = nullptr;
        const asn_dec_rval_t rv = ber_decode(nullptr, d, &value, trap.value, trap.valueLength);
        ASSERT_EQ(rv.code, RC_OK);
        EXPECT_EQ(rv.consumed, trap.valueLength);
        std::vector<uint8_t> again;
        const asn_enc_rval_t er = der_encode(d, value,
                                             [](const void* p, size_t n, void* key) {
                                                 auto* out = static_cast<std::vector<uint8_t>*>(key);
                                                 out->insert(out->end(), static_cast<const uint8_t*>(p),
                                                             static_cast<const uint8_t*>(p) + n);
                                                 return 0;
                                             },
                                             &again);
        EXPECT_NE(er.encoded, -1);
        EXPECT_EQ(again, std::vector<uint8_t>(trap.value, trap.value + trap.valueLength));
        std::string rendered;
        AppendAsnValue(d, value, AsnTextStyle::Json, rendered);
        EXPECT_EQ(rendered, ValueOf(jsonLines[i]));
        d->free_struct(d, value, 0);
    }
}

TEST_F(SampleReplay, TextOutputCarriesTheSameKpisAndTheSummary) {
    const ToolResult json = RunTool(SampleReplayArgs(capture, "json"));
    const ToolResult text = RunTool(SampleReplayArgs(capture, "text"));
    ASSERT_EQ(text.status, 0) << text.err;
    std::map<std::string, int> counts;
    for (const std::string& line : Lines(json.out)) ++counts[Member(line, "kpi")];
    const std::vector<std::string> lines = Lines(text.out);
    const auto summary = std::find(lines.begin(), lines.end(), "summary:");
    ASSERT_NE(summary, lines.end());
    EXPECT_EQ(static_cast<size_t>(summary - lines.begin()), Lines(json.out).size());
    // The per-KPI counts of the summary agree with the lines printed.
    for (const auto& c : counts) {
        bool found = false;
        for (auto it = summary; it != lines.end(); ++it) {
            std::istringstream in(*it);
            std::string name;
            int n = -1;
            if (in >> name >> n && name == c.first) {
                EXPECT_EQ(n, c.second) << c.first;
                found = true;
            }
        }
        EXPECT_TRUE(found) << c.first << " is missing from the summary";
    }
}
