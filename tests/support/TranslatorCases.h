// Case tables for translator tests: one input of any kind, run through the dlopen harness in a heap buffer
// of exactly its size; the refusal runner (inputs that must give nothing, with the mechanism the translator
// tells it by); and the valid inputs a family gives the shared robustness test.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EmMessage.h"
#include "support/PluginHarness.h"

namespace mdmi_test {

// One input as a host delivers it.
struct TestInput {
    enum Kind { IcdRecord, IcdEvent, Ap, Em, Value };
    Kind kind = IcdRecord;
    uint32_t id = 0;          // ICD id, AP message id or plug-in value id
    uint8_t version = 1;      // ICD record or event version
    std::vector<uint8_t> bytes;  // ICD body or AP record (version included)
    std::shared_ptr<const MapEmMessage> em;

    // ICD: the whole tunneling frame around the body.
    std::vector<uint8_t> frame() const;
    // "icd-event 0x7601 v1", "ap 21", "em NAME", "value 1".
    std::string label() const;
};

TestInput IcdRecordInput(uint16_t id, const std::vector<uint8_t>& body, uint8_t version = 1);
TestInput IcdEventInput(uint16_t id, const std::vector<uint8_t>& body, uint8_t version = 1);
TestInput ApInput(uint32_t id, const std::vector<uint8_t>& record);
TestInput EmInput(MapEmMessage message);

// Runs an input; ICD frames and AP records lie in heap buffers of exactly their size. An ICD input cut to
// `delivered` bytes of body (SIZE_MAX: all) keeps the header's announced length.
Outcome Run(int kpiType, const TestInput& input, size_t delivered = SIZE_MAX);

// How a translator tells that an input of its own gives nothing.
enum class Told { Skip, ResultFlag, Silent };
const char* ToText(Told told);

struct Refusal {
    const char* what;
    int kpiType;
    TestInput input;
    Told told;
};

// Every input gives no value, told as the case says: SkipTranslate() (result 2), the cleared result flag
// (result 2), or nothing told at all (result 0).
void ExpectRefusals(const std::vector<Refusal>& cases);

// A valid input of a KPI for the robustness test: it must give a value, and every strict prefix of its body
// must stay inside the delivered bytes (and give no value when everyByteNeeded).
struct ValidInput {
    int kpiType;
    TestInput input;
    bool everyByteNeeded = false;
};

// Families add their rows from their own test folder (tests/translators_<family>/RobustnessRows.cpp):
//   MDMI_ROBUSTNESS_ROWS(rrcEvents) { return {{kpi::newCellEvent, IcdEventInput(0x7601, {0, 1, 2}), true}}; }
bool AddValidInputs(std::vector<ValidInput> (*rows)());
const std::vector<ValidInput>& ValidInputs();

}  // namespace mdmi_test

#define MDMI_ROBUSTNESS_ROWS(family)                                                              \
    static std::vector<::mdmi_test::ValidInput> mdmi_rows_##family();                             \
    static const bool mdmi_rows_added_##family = ::mdmi_test::AddValidInputs(mdmi_rows_##family); \
    static std::vector<::mdmi_test::ValidInput> mdmi_rows_##family()
