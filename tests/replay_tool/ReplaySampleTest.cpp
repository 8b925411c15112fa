// The bundled sample replayed end to end through the built tool: capture description -> DHL file ->
// monitor core -> HIDL client -> plug-in -> printed KPIs.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include <cctype>

#include "asn_application.h"
#include "der_encoder.h"
#include "replay_tool/JsonReader.h"
#include "replay_tool/ToolRunner.h"
#include "replay_tool/XmlReader.h"
#include "support/PluginHarness.h"
#include "tools/common/InputFile.h"
#include "tools/common/TrapMessage.h"
#include "xer_encoder.h"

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

// A member of the line's top-level object: a number or a string as its text ("" when absent).
std::string Member(const std::string& line, const std::string& key) {
    JsonValue object;
    if (!JsonReader::Read(line, object)) return std::string();
    const JsonValue* v = object.Member(key);
    return v != nullptr && (v->kind == JsonValue::Number || v->kind == JsonValue::String) ? v->text : std::string();
}

std::string Compact(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// An empty element standing for a value by its name: an enumeration, a boolean.
bool IsNamedValue(const XmlElement& x) { return x.children.size() == 1 && x.children[0].Empty() && x.text.empty(); }

// The printed JSON value against the XER asn1c writes for the same structure, leaf by leaf: SEQUENCE and
// CHOICE members by name and order, SEQUENCE OF items in order, numbers as XER writes them, enumerations and
// booleans by their names, strings as their characters, octets and bits as their digits.
// The digits of a JSON list of numbers, as a PLMN's text has them.
std::string DigitText(const JsonValue* list) {
    std::string digits;
    if (list != nullptr)
        for (const JsonValue& d : list->items) digits += d.text.size() == 1 ? d.text : "?";
    return digits;
}

// The members of an object without the readable ones the printer adds beside the raw values (which XER does
// not have): the name of a number after it ("direction_text", a string or null) and a PLMN's text after its
// digit lists ("310-260"), each checked against the raw value it stands beside.
std::vector<std::pair<std::string, JsonValue>> RawMembers(const JsonValue& j, const std::string& path) {
    std::vector<std::pair<std::string, JsonValue>> raw;
    for (const auto& m : j.members) {
        if (!raw.empty() && m.first == raw.back().first + "_text") {
            EXPECT_EQ(raw.back().second.kind, JsonValue::Number) << path << "." << m.first;
            EXPECT_TRUE(m.second.kind == JsonValue::String || m.second.kind == JsonValue::Null) << path << "." << m.first;
            continue;
        }
        if (m.first == "text" && raw.size() == 2 && raw[0].first == "mcc" && raw[1].first == "mnc") {
            EXPECT_EQ(m.second.text, DigitText(&raw[0].second) + "-" + DigitText(&raw[1].second)) << path;
            continue;
        }
        raw.push_back(m);
    }
    return raw;
}

void ExpectSameValue(const JsonValue& j, const XmlElement& x, const std::string& path) {
    switch (j.kind) {
        case JsonValue::Object: {
            EXPECT_EQ(Compact(x.text), "") << path;
            const std::vector<std::pair<std::string, JsonValue>> members = RawMembers(j, path);
            if (x.children.size() != members.size()) {
                ADD_FAILURE() << path << ": " << members.size() << " members printed, " << x.children.size() << " in XER";
                return;
            }
            for (size_t i = 0; i < members.size(); ++i) {
                EXPECT_EQ(members[i].first, x.children[i].tag) << path;
                ExpectSameValue(members[i].second, x.children[i], path + "." + members[i].first);
            }
            return;
        }
        case JsonValue::Array:
            EXPECT_EQ(Compact(x.text), "") << path;
            if (x.children.size() != j.items.size()) {
                ADD_FAILURE() << path << ": " << j.items.size() << " items printed, " << x.children.size() << " in XER";
                return;
            }
            for (size_t i = 0; i < j.items.size(); ++i) {
                const std::string at = path + "[" + std::to_string(i) + "]";
                const XmlElement& item = x.children[i];
                // A list of named values carries them without a wrapping element.
                if (item.Empty() && j.items[i].kind == JsonValue::String)
                    EXPECT_EQ(j.items[i].text, item.tag) << at;
                else if (item.Empty() && j.items[i].kind == JsonValue::Bool)
                    EXPECT_EQ(j.items[i].boolean ? "true" : "false", item.tag) << at;
                else
                    ExpectSameValue(j.items[i], item, at);
            }
            return;
        case JsonValue::Null:
            EXPECT_TRUE(x.Empty()) << path;
            return;
        case JsonValue::Bool:
            EXPECT_TRUE(IsNamedValue(x) && x.children[0].tag == (j.boolean ? "true" : "false")) << path;
            return;
        case JsonValue::Number:
            EXPECT_TRUE(x.children.empty()) << path;
            EXPECT_EQ(j.text, x.text) << path;
            return;
        case JsonValue::String:
            if (IsNamedValue(x)) {
                EXPECT_EQ(j.text, x.children[0].tag) << path;
                return;
            }
            EXPECT_TRUE(x.children.empty()) << path;
            // Character strings as they stand; hexadecimal octets and bits whatever the case and blanks.
            EXPECT_TRUE(j.text == x.text || Compact(j.text) == Compact(x.text))
                << path << ": printed \"" << j.text << "\", XER \"" << x.text << "\"";
            return;
    }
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
        // fooBar exists to exercise the AP path and wifiInfoHLOS only logs the Wi-Fi information: neither
        // makes a value.
        if (t == nullptr || t->kpiName() == "fooBar" || t->kpiName() == "wifiInfoHLOS") continue;
        EXPECT_TRUE(produced.count(t->kpiName())) << t->kpiName() << " got no input from the sample";
    }
}

// Each trap message of the hex output, decoded again with its KPI's type, re-encodes to the same bytes, and
// the value the JSON output printed for it agrees leaf by leaf with asn1c's own XER of the decoded value.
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
        std::string xer;
        const asn_enc_rval_t xr = xer_encode(d, value, XER_F_CANONICAL,
                                             [](const void* p, size_t n, void* key) {
                                                 static_cast<std::string*>(key)->append(static_cast<const char*>(p), n);
                                                 return 0;
                                             },
                                             &xer);
        d->free_struct(d, value, 0);
        ASSERT_NE(xr.encoded, -1);
        XmlElement root;
        ASSERT_TRUE(XmlReader::Read(xer, root)) << xer;
        JsonValue line;
        ASSERT_TRUE(JsonReader::Read(jsonLines[i], line));
        const JsonValue* printed = line.Member("value");
        ASSERT_NE(printed, nullptr);
        ExpectSameValue(*printed, root, kpi);
    }
}

TEST_F(SampleReplay, TextOutputCarriesTheSameKpisAndTheSummary) {
    const ToolResult json = RunTool(SampleReplayArgs(capture, "json"));
    const ToolResult text = RunTool(SampleReplayArgs(capture, "text"));
    ASSERT_EQ(text.status, 0) << text.err;
    std::map<std::string, int> counts;
    for (const std::string& line : Lines(json.out)) ++counts[Member(line, "kpi")];
    // Standard output holds the KPI lines alone (so that `| wc -l` counts KPIs); the summary goes to
    // standard error as in the other formats.
    EXPECT_EQ(Lines(text.out).size(), Lines(json.out).size());
    EXPECT_EQ(text.out.find("summary:"), std::string::npos);
    const std::vector<std::string> lines = Lines(text.err);
    const auto summary = std::find(lines.begin(), lines.end(), "summary:");
    ASSERT_NE(summary, lines.end());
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
