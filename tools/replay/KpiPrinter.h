// Prints each KPI trap message of a replay: its time, KPI name, OID and the decoded value, as text for
// people, as one JSON object a line, or as the raw message in hex.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "TranslatorManagerBase.h"
#include "tools/common/KpiRouter.h"
#include "tools/replay/KpiOutput.h"
#include "tools/replay/KpiSink.h"

enum class KpiFormat { Text, Json, Hex };

// What a KPI was made from, for the output: "icd-record 0x7100", "em MSG_ID_...", "ap 21", "plugin 0".
struct InputLabel {
    KPI_SOURCE_TYPE source = KPI_SOURCE_PLUGIN;
    bool icdRecord = true;
    uint32_t id = 0;
    const char* emName = nullptr;

    std::string Text() const;
};

class KpiPrinter : public KpiSink {
public:
    KpiPrinter(KpiOutput& out, KpiFormat format, const TranslatorManagerBase& manager)
        : m_out(out), m_format(format), m_manager(manager) {}

    // False when the message does not parse as a trap message (it is still reported in the output).
    bool Print(const ProducedTrap& trap, const InputLabel& input);
    void Take(const ProducedTrap& trap, const InputLabel& input) override { Print(trap, input); }

private:
    // The JSON members of a KPI's name, type and OID, made once per KPI.
    struct NameAndOid {
        std::string oid;
        std::string text;
    };
    const std::string& JsonNameAndOid(int kpiType, const std::string& name, const std::string& oid);

    KpiOutput& m_out;
    KpiFormat m_format;
    const TranslatorManagerBase& m_manager;
    std::string m_line;
    std::unordered_map<int, NameAndOid> m_jsonNames;
};
