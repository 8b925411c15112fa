/*
 * Builds inputs of each kind, runs them through the shared PluginHarness and checks how
 * translators refuse them. The input builders fill a TestInput, Run() picks the harness call by
 * its kind, and ExpectRefusals() compares the result and the translator's flags with the expected
 * mechanism. Separately, test families register row functions during static initialization, and
 * ValidInputs() gathers their rows on first use.
 */
#include "support/TranslatorCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "IcdFrame.h"

namespace mdmi_test {

std::vector<uint8_t> TestInput::frame() const {
    // Header version 0 for records and 2 for events matches what icdRecord() and icdEvent() send
    // by default. Any kind other than IcdRecord is framed as an event, so call this for ICD inputs
    // only.
    return MakeIcdFrame(kind == IcdRecord, kind == IcdRecord ? 0 : 2, version, static_cast<uint16_t>(id), 0, 0, bytes);
}

std::string TestInput::label() const {
    char text[96];
    switch (kind) {
        case IcdRecord:
        case IcdEvent:
            std::snprintf(text, sizeof text, "%s 0x%04x v%u", kind == IcdRecord ? "icd-record" : "icd-event",
                          static_cast<unsigned>(id), static_cast<unsigned>(version));
            return text;
        case Ap: return "ap " + std::to_string(id);
        case Em: return "em " + std::string(em != nullptr ? em->name() : "");
        case Value: return "value " + std::to_string(id);
    }
    return "";
}

TestInput IcdRecordInput(uint16_t id, const std::vector<uint8_t>& body, uint8_t version) {
    TestInput in;
    in.kind = TestInput::IcdRecord;
    in.id = id;
    in.version = version;
    in.bytes = body;
    return in;
}

TestInput IcdEventInput(uint16_t id, const std::vector<uint8_t>& body, uint8_t version) {
    TestInput in = IcdRecordInput(id, body, version);
    in.kind = TestInput::IcdEvent;
    return in;
}

TestInput ApInput(uint32_t id, const std::vector<uint8_t>& record) {
    TestInput in;
    in.kind = TestInput::Ap;
    in.id = id;
    in.bytes = record;
    return in;
}

TestInput EmInput(MapEmMessage message) {
    TestInput in;
    in.kind = TestInput::Em;
    // Held by shared pointer, so copies of a TestInput share one constant message.
    in.em = std::make_shared<const MapEmMessage>(std::move(message));
    return in;
}

Outcome Run(int kpiType, const TestInput& input, size_t delivered) {
    PluginHarness& h = PluginHarness::Get();
    switch (input.kind) {
        case TestInput::IcdRecord:
        case TestInput::IcdEvent: {
            const std::vector<uint8_t> whole = input.frame();
            // SIZE_MAX needs its own branch: added to the header size it would wrap round and cut
            // the frame inside its header. With a 10-byte body and delivered 3, the frame keeps
            // its header and 3 body bytes, while the header still announces 10.
            const size_t n = delivered == SIZE_MAX ? whole.size() : std::min(whole.size(), kIcdFrameHeaderSize + delivered);
            // Constructed from the range: the allocation holds exactly these bytes.
            const std::vector<uint8_t> exact(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
            return h.icdFrame(kpiType, exact);
        }
        case TestInput::Ap: {
            const size_t n = std::min(input.bytes.size(), delivered);
            const std::vector<uint8_t> exact(input.bytes.begin(), input.bytes.begin() + static_cast<std::ptrdiff_t>(n));
            return h.ap(kpiType, input.id, exact);
        }
        // Messages and plug-in values have no byte buffer to cut, so delivered is ignored. The em
        // pointer must be set, as EmInput() does.
        case TestInput::Em: return h.em(kpiType, *input.em);
        case TestInput::Value: return h.value(kpiType, input.id);
    }
    // Reached only for a kind outside the enum; the default result -1 matches no expected outcome.
    return {};
}

const char* ToText(Told told) {
    switch (told) {
        case Told::Skip: return "SkipTranslate";
        case Told::ResultFlag: return "result flag";
        case Told::Silent: return "nothing told";
    }
    return "";
}

void ExpectRefusals(const std::vector<Refusal>& cases) {
    PluginHarness& h = PluginHarness::Get();
    for (const Refusal& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " (" + c.input.label() + ", expected " + ToText(c.told) + ")");
        const BaseTranslator* t = h.translator(c.kpiType);
        // Leaves the whole function, so later cases are not run once a translator is missing.
        ASSERT_NE(t, nullptr) << "no translator for kpi " << c.kpiType;
        const Outcome out = Run(c.kpiType, c.input);
        EXPECT_FALSE(out.produced());
        // Skip and ResultFlag both give result 2, so only the translator's flags tell them apart.
        // The flags are read straight after Run(), before another input can change them.
        switch (c.told) {
            case Told::Skip:
                EXPECT_EQ(out.result, 2);
                EXPECT_TRUE(t->skipped());
                break;
            case Told::ResultFlag:
                EXPECT_EQ(out.result, 2);
                EXPECT_FALSE(t->skipped());
                EXPECT_FALSE(t->m_result);
                break;
            case Told::Silent:
                EXPECT_EQ(out.result, 0);
                EXPECT_FALSE(t->skipped());
                EXPECT_TRUE(t->m_result);
                break;
        }
    }
}

namespace {
// A function-local static is built on first call, so rows can be registered from static
// initializers of other source files, whose order is unspecified.
std::vector<std::vector<ValidInput> (*)()>& RowSources() {
    static std::vector<std::vector<ValidInput> (*)()> sources;
    return sources;
}
}  // namespace

bool AddValidInputs(std::vector<ValidInput> (*rows)()) {
    // Stores only the function and does not call it yet. The returned true lets a namespace-scope
    // constant trigger the registration.
    RowSources().push_back(rows);
    return true;
}

const std::vector<ValidInput>& ValidInputs() {
    // The row functions run once, on the first call, and sources added afterwards are not seen.
    // Call this from a test body, when static initialization is over.
    static const std::vector<ValidInput> all = [] {
        std::vector<ValidInput> out;
        for (auto* source : RowSources())
            for (ValidInput& row : source()) out.push_back(std::move(row));
        return out;
    }();
    return all;
}

}  // namespace mdmi_test
