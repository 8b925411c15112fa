// Prints each KPI trap message of a replay: its time, KPI name, OID, the input it came from (its SIM and
// capture offset) and the decoded value, as text for people, as one JSON object a line, or as the raw
// message in hex.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "TranslatorManagerBase.h"
#include "tools/common/AsnDecodedValue.h"
#include "tools/common/AsnDerText.h"
#include "tools/common/KpiRouter.h"
#include "tools/common/TrapMessage.h"
#include "tools/replay/KpiOutput.h"
#include "tools/replay/KpiSink.h"

enum class KpiFormat { Text, Json, Hex, Csv };

// What a KPI was made from, for the output: "icd-record 0x7100", "em MSG_ID_...", "ap 21", "plugin 0".
struct InputLabel {
    KPI_SOURCE_TYPE source = KPI_SOURCE_PLUGIN;
    bool icdRecord = true;
    uint32_t id = 0;
    const char* emName = nullptr;

    std::string Text() const;
    void AppendText(std::string& out) const;
};

class KpiPrinter : public KpiSink {
public:
    KpiPrinter(KpiOutput& out, KpiFormat format, const TranslatorManagerBase& manager)
        : m_out(out), m_format(format), m_manager(manager) {}

    // False when the message does not parse as a trap message (it is still reported in the output).
    bool Print(const ProducedTrap& trap, const KpiOrigin& origin);
    void Take(const ProducedTrap& trap, const KpiOrigin& origin) override { Print(trap, origin); }

private:
    // What the lines of one KPI type share, made the first time it is printed and again only when its
    // message carries another OID: its name, and its name and OID as the format prints them.
    struct KpiTexts {
        bool made = false;
        bool parsed = false;      // of the message the texts were made for
        std::string oidBytes;     // the OID's encoded contents
        std::string name;
        std::string oidText;
        std::string printed;      // JSON: its members; hex: " name oid "
        // The value printed last and its text: a KPI that reports what it reported before (a serving
        // cell's band, PLMN or cell ID while the phone stays on the cell) prints the same text again.
        bool hasLast = false;
        std::string lastValue;    // its encoding
        std::string lastText;
        // Values in a row that differed from the one before: a KPI whose values keep changing (a
        // measurement) keeps its text only now and then, to notice when it starts repeating.
        unsigned changes = 0;
        const asn_TYPE_descriptor_t* type = nullptr;
    };
    // What the lines of one input share (JSON): its time, and its label, SIM and offset members.
    struct InputTexts {
        uint64_t serial = 0;      // of the input; 0 before the first
        std::string timeMicros;
        std::string members;
    };
    // An input label as a JSON string; a capture has few distinct ones.
    struct LabelText {
        KPI_SOURCE_TYPE source;
        bool icdRecord;
        uint32_t id;
        std::string emName;
        std::string json;
    };
    const std::string& JsonLabel(const InputLabel& input);
    // A JSON line's time members.
    struct LineHeadText {
        bool made = false;
        uint64_t serial = 0;
        uint64_t timeMillis = 0;
        std::string text;
    };
    const std::string& LineHead(uint64_t timeMillis, const InputTexts& input);
    KpiTexts& TextsOf(int kpiType, bool parsed, const uint8_t* oid, size_t oidLength);
    // The decoded value of the message in the format's style; false (with m_problem) when it does not
    // decode.
    bool AppendValue(KpiTexts& kpi, const asn_TYPE_descriptor_t* type, const TrapMessageView& trap, std::string& out);
    const InputTexts& TextsOf(const KpiOrigin& origin);

    KpiOutput& m_out;
    KpiFormat m_format;
    const TranslatorManagerBase& m_manager;
    std::string m_line;
    std::string m_problem;
    AsnDerText m_derText;
    AsnDecodedValue m_decoded;  // for what the DER reading leaves
    std::vector<KpiTexts> m_kpis;  // by kpiType
    KpiTexts m_unlisted;
    InputTexts m_input;
    std::vector<LabelText> m_labels;
    LineHeadText m_head;
};
