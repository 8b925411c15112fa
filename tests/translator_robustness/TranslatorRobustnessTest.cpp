// One robustness test for every translator, driven by the trap tables: every input a KPI's trap table
// names gets random and cut bodies, each in a heap buffer of exactly its size (under the sanitizer build a
// one-byte over-read fails the run), and every valid input a family gives (tests/translators_<family>/
// RobustnessRows.cpp) is cut at every length short of its end. Whatever a translator makes must decode
// with its KPI's type.
#include <gtest/gtest.h>

#include "asn_application.h"

#include <cstdio>
#include <random>
#include <set>
#include <string>

#include "TrapTable.h"
#include "catalogue/Catalogue.h"
#include "support/TranslatorCases.h"
#include "translators_measurements/MonitorLevel.h"

namespace {

using mdmi_test::Outcome;
using mdmi_test::PluginHarness;
using mdmi_test::TestInput;

constexpr int kRounds = 300;

std::vector<uint8_t> RandomBytes(std::mt19937& rng, size_t n) {
    std::vector<uint8_t> out(n);
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

// Mostly short bodies (where the fields of events and small records lie), some long ones (entry walks).
size_t RandomLength(std::mt19937& rng) {
    switch (rng() % 4) {
        case 0: return rng() % 17;
        case 1: return rng() % 65;
        case 2: return rng() % 257;
        default: return rng() % 1025;
    }
}

// A produced value decodes whole with the KPI's own type; nothing else but 0 (not the translator's) and 2
// (nothing) is a valid outcome.
void ExpectSound(int kpiType, const Outcome& out, const std::string& what) {
    EXPECT_TRUE(out.result == 0 || out.result == 1 || out.result == 2) << what << ": result " << out.result;
    if (!out.produced()) {
        EXPECT_TRUE(out.message.empty()) << what;
        return;
    }
    asn_TYPE_descriptor_t* d = PluginHarness::Get().descriptor(kpiType);
    ASSERT_NE(d, nullptr) << what;
    void* value = nullptr;
    const asn_dec_rval_t rv = ber_decode(nullptr, d, &value, out.trap.value, out.trap.valueLength);
    EXPECT_EQ(rv.code, RC_OK) << what;
    EXPECT_EQ(rv.consumed, out.trap.valueLength) << what;
    // Within its type's own constraints too (UTF-8 text, sizes): a strict decoder at a peer refuses the
    // whole trap otherwise.
    char why[256] = {};
    size_t whyLength = sizeof why;
    if (rv.code == RC_OK) {
        EXPECT_EQ(asn_check_constraints(d, value, why, &whyLength), 0) << what << ": " << why;
    }
    ASN_STRUCT_FREE(*d, value);
}

std::string KpiName(int kpiType) {
    const BaseTranslator* t = PluginHarness::Get().translator(kpiType);
    return t == nullptr ? std::to_string(kpiType) : t->kpiName();
}

TestInput RandomInputFor(const TrapTableEntry& entry, std::mt19937& rng) {
    switch (entry.source) {
        case KPI_SOURCE_ICD: {
            const uint8_t version = rng() % 8 == 0 ? static_cast<uint8_t>(rng()) : (rng() % 4 == 0 ? 2 : 1);
            const std::vector<uint8_t> body = RandomBytes(rng, RandomLength(rng));
            return entry.trapType == TRAP_TYPE_ICD_RECORD ? mdmi_test::IcdRecordInput(static_cast<uint16_t>(entry.id), body, version)
                                                           : mdmi_test::IcdEventInput(static_cast<uint16_t>(entry.id), body, version);
        }
        case KPI_SOURCE_AP: {
            std::vector<uint8_t> record = RandomBytes(rng, RandomLength(rng));
            // Mostly data version 1, so that the walk goes past the version check.
            if (record.size() >= 4 && rng() % 8 != 0) record[0] = 1, record[1] = record[2] = record[3] = 0;
            return mdmi_test::ApInput(entry.id, record);
        }
        case KPI_SOURCE_EM: {
            MapEmMessage em(entry.emName);
            if (rng() % 2 == 0) em.setRaw(RandomBytes(rng, RandomLength(rng)));
            return mdmi_test::EmInput(std::move(em));
        }
        default: {
            TestInput in;
            in.kind = TestInput::Value;
            in.id = entry.id;
            return in;
        }
    }
}

}  // namespace

TEST(TranslatorRobustness, RandomAndCutInputsOfEveryTrapTableEntry) {
    meas_test::MonitorLevelScope quiet(7);  // random records would log their faults
    PluginHarness& h = PluginHarness::Get();
    std::mt19937 rng(20240610);
    int translators = 0;
    for (int k = 0; k < catalogue::kKpiCount; ++k) {
        if (h.translator(k) == nullptr) continue;
        ++translators;
        const TrapTable* table = h.plugin().getTrapTableByKpi(k);
        ASSERT_NE(table, nullptr) << KpiName(k);
        EXPECT_FALSE(table->empty()) << KpiName(k) << " selects no input";
        for (const TrapTableEntry& entry : *table) {
            for (int i = 0; i < kRounds; ++i) {
                const TestInput in = RandomInputFor(entry, rng);
                const std::string what = KpiName(k) + " " + in.label();
                ExpectSound(k, mdmi_test::Run(k, in), what + " random, " + std::to_string(in.bytes.size()) + " bytes");
                if (!in.bytes.empty() && (in.kind == TestInput::IcdRecord || in.kind == TestInput::IcdEvent ||
                                          in.kind == TestInput::Ap)) {
                    const size_t cut = rng() % in.bytes.size();
                    ExpectSound(k, mdmi_test::Run(k, in, cut), what + " cut at " + std::to_string(cut));
                }
                if (in.kind == TestInput::IcdRecord || in.kind == TestInput::IcdEvent) {
                    // A frame cut inside its own header.
                    const std::vector<uint8_t> frame = in.frame();
                    const size_t n = rng() % kIcdFrameHeaderSize;
                    ExpectSound(k, h.icdFrame(k, std::vector<uint8_t>(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(n))),
                                what + " header cut at " + std::to_string(n));
                }
            }
        }
    }
    EXPECT_GT(translators, 0);
}

TEST(TranslatorRobustness, ValidInputsAndEveryStrictPrefix) {
    meas_test::MonitorLevelScope quiet(7);
    PluginHarness& h = PluginHarness::Get();
    std::set<int> covered;
    for (const mdmi_test::ValidInput& row : mdmi_test::ValidInputs()) {
        const std::string what = KpiName(row.kpiType) + " " + row.input.label();
        SCOPED_TRACE(what);
        ASSERT_NE(h.translator(row.kpiType), nullptr) << "a row for a KPI without a translator";
        // The row's input must be one the KPI's trap table names.
        const TrapTable* table = h.plugin().getTrapTableByKpi(row.kpiType);
        ASSERT_NE(table, nullptr);
        bool named = false;
        for (const TrapTableEntry& e : *table) {
            switch (row.input.kind) {
                case TestInput::IcdRecord:
                case TestInput::IcdEvent:
                    named |= e.source == KPI_SOURCE_ICD && e.id == row.input.id &&
                             e.trapType == (row.input.kind == TestInput::IcdRecord ? TRAP_TYPE_ICD_RECORD : TRAP_TYPE_ICD_EVENT);
                    break;
                case TestInput::Ap: named |= e.source == KPI_SOURCE_AP && e.id == row.input.id; break;
                case TestInput::Em: named |= e.source == KPI_SOURCE_EM && e.emName == row.input.em->name(); break;
                case TestInput::Value: named |= e.source == KPI_SOURCE_PLUGIN && e.id == row.input.id; break;
            }
        }
        EXPECT_TRUE(named) << "the trap table does not name the row's input";

        const Outcome whole = mdmi_test::Run(row.kpiType, row.input);
        ASSERT_EQ(whole.result, 1) << "the valid input gives no value";
        ExpectSound(row.kpiType, whole, what);
        covered.insert(row.kpiType);
        for (size_t n = 0; n < row.input.bytes.size(); ++n) {
            const Outcome cut = mdmi_test::Run(row.kpiType, row.input, n);
            ExpectSound(row.kpiType, cut, what + " cut at " + std::to_string(n));
            if (row.everyByteNeeded) {
                EXPECT_NE(cut.result, 1) << "a value from " << n << " of " << row.input.bytes.size() << " bytes";
            }
        }
    }
    int built = 0;
    std::string without;
    for (int k = 0; k < catalogue::kKpiCount; ++k) {
        if (h.translator(k) == nullptr) continue;
        ++built;
        if (!covered.count(k)) without += " " + KpiName(k);
    }
    std::printf("robustness rows: %zu of %d built translators have a valid input; without one:%s\n", covered.size(),
                built, without.c_str());
}
