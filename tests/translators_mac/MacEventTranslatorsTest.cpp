// The MAC event translators: members decoded from the trap value, and the inputs that give nothing.
#include <gtest/gtest.h>

#include "MacTimingAdvance.h"
#include "catalogue/Catalogue.h"
#include "support/TranslatorCases.h"

using mdmi_test::Bytes;
using mdmi_test::IcdEventInput;
using mdmi_test::PluginHarness;
using mdmi_test::Refusal;
using mdmi_test::Told;

// The timing advance is the 14 bits from bit 8 and the timer the 6 bits from bit 22. For 12 and 5
// the word is 0xC00 + 0x1400000 = 0x1400C00. The last row sets every bit except 8 to 27, so a mask
// that is too wide would give something other than 0.
TEST(MacEvents, TimingAdvanceFromTheFirstWord) {
    const struct {
        const char* what;
        uint64_t h;
        long timingAdvance, timer;
    } cases[] = {
        {"12 and 5", 12u << 8 | 5u << 22, 12, 5},
        {"widest values", 0x3FFFull << 8 | 0x3Full << 22, 16383, 63},
        {"bits around the fields ignored", ~0ull, 16383, 63},
        {"only bits outside the fields", ~(0xFFFFFull << 8), 0, 0},
    };
    auto& h = PluginHarness::Get();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const mdmi_test::Outcome out = mdmi_test::Run(kpi::macTimingAdvanceEvent, IcdEventInput(0x7588, Bytes().u64(c.h)));
        ASSERT_EQ(out.result, 1);
        auto v = h.decode<MacTimingAdvance_t>(kpi::macTimingAdvanceEvent, out);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->timingAdvance, c.timingAdvance);
        EXPECT_EQ(v->timingAdvanceTimer, c.timer);
    }
}

TEST(MacEvents, InputsThatGiveNothing) {
    // Too few bytes for the eight-byte word are expected as Told::ResultFlag, another version or
    // event id as Told::Silent. The last two rows carry all eight bytes, so length is not their
    // reason.
    mdmi_test::ExpectRefusals({
        {"no body", kpi::macTimingAdvanceEvent, IcdEventInput(0x7588, {}), Told::ResultFlag},
        {"first word cut", kpi::macTimingAdvanceEvent, IcdEventInput(0x7588, Bytes(7)), Told::ResultFlag},
        {"version 2", kpi::macTimingAdvanceEvent, IcdEventInput(0x7588, Bytes(8), 2), Told::Silent},
        {"another event", kpi::macTimingAdvanceEvent, IcdEventInput(0x7587, Bytes(8)), Told::Silent},
    });
}
