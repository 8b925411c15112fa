#include "tools/replay/KpiPrinter.h"

#include <charconv>
#include <string_view>

#include "asn_application.h"
#include "tools/common/AsnValueText.h"
#include "tools/common/TimeText.h"
#include "tools/common/TrapMessage.h"

std::string InputLabel::Text() const {
    char text[32];
    switch (source) {
        case KPI_SOURCE_ICD:
            std::snprintf(text, sizeof text, "%s 0x%04x", icdRecord ? "icd-record" : "icd-event", id);
            return text;
        case KPI_SOURCE_EM:
            return std::string("em ") + (emName != nullptr ? emName : "?");
        case KPI_SOURCE_AP:
            return "ap " + std::to_string(id);
        default:
            return "plugin " + std::to_string(id);
    }
}

namespace {

// The decoded value of the message, in the style asked for; false when it does not decode.
bool AppendValue(const asn_TYPE_descriptor_t* type, const TrapMessage& trap, AsnTextStyle style, std::string& out,
                 std::string& problem) {
    auto* d = const_cast<asn_TYPE_descriptor_t*>(type);
    if (d == nullptr) {
        problem = "the KPI has no ASN.1 type";
        return false;
    }
    void* value = nullptr;
    const asn_dec_rval_t rv = ber_decode(nullptr, d, &value, trap.value, trap.valueLength);
    const bool ok = rv.code == RC_OK && rv.consumed == trap.valueLength;
    if (ok)
        AppendAsnValue(d, value, style, out);
    else
        problem = std::string("does not decode as ") + d->name;
    d->free_struct(d, value, 0);
    return ok;
}

}  // namespace

const std::string& KpiPrinter::JsonNameAndOid(int kpiType, const std::string& name, const std::string& oid) {
    NameAndOid& cached = m_jsonNames[kpiType];
    if (cached.text.empty() || cached.oid != oid) {
        cached.oid = oid;
        cached.text = ",\"kpi\":";
        AppendJsonString(name.data(), name.size(), cached.text);
        cached.text += ",\"kpiType\":" + std::to_string(kpiType) + ",\"oid\":";
        AppendJsonString(oid.data(), oid.size(), cached.text);
    }
    return cached.text;
}

bool KpiPrinter::Print(const ProducedTrap& made, const KpiOrigin& origin) {
    const InputLabel& input = origin.input;
    const BaseTranslator* t = m_manager.getTranslator(made.kpiType);
    std::string unnamed;
    const std::string& name = t != nullptr ? t->kpiName() : (unnamed = "kpi" + std::to_string(made.kpiType));
    TrapMessage trap;
    const bool parsed = ParseTrapMessage(made.message.data(), made.message.size(), trap);
    std::string& line = m_line;
    line.clear();
    std::string problem;
    char number[24];
    const std::string_view time(number, static_cast<size_t>(std::to_chars(number, number + sizeof number, trap.timeMillis).ptr - number));
    switch (m_format) {
        case KpiFormat::Json: {
            line += "{\"time_ms\":";
            line += time;
            line += ",\"time_us\":";
            line += std::to_string(origin.timeMicros);
            line += JsonNameAndOid(made.kpiType, name, trap.oidText);
            line += ",\"input\":";
            {
                const std::string label = input.Text();
                AppendJsonString(label.data(), label.size(), line);
            }
            line += ",\"sim\":";
            line += std::to_string(origin.sim);
            line += ",\"offset\":";
            line += origin.offset >= 0 ? std::to_string(origin.offset) : "null";
            line += ",\"value\":";
            if (!parsed) {
                line += "null,\"error\":\"malformed trap message\"";
            } else {
                const size_t at = line.size();
                if (!AppendValue(t != nullptr ? t->asnDescriptor() : nullptr, trap, AsnTextStyle::Json, line, problem)) {
                    line.resize(at);
                    line += "null,\"error\":";
                    AppendJsonString(problem.data(), problem.size(), line);
                }
            }
            line += "}\n";
            break;
        }
        case KpiFormat::Text:
            line += FormatUtcMicros(trap.timeMillis * 1000).substr(0, 23) + "Z " + name + " (" + trap.oidText + ") = ";
            if (!parsed) {
                line += "(malformed trap message)";
            } else {
                const size_t at = line.size();
                if (!AppendValue(t != nullptr ? t->asnDescriptor() : nullptr, trap, AsnTextStyle::Text, line, problem)) {
                    line.resize(at);
                    line += "(" + problem + ")";
                }
            }
            line += "  <- " + input.Text();
            if (origin.sim != 0) line += " sim " + std::to_string(origin.sim);
            if (origin.offset >= 0) line += " @" + std::to_string(origin.offset);
            line += "\n";
            break;
        case KpiFormat::Csv:  // the CSV printer's
        case KpiFormat::Hex:
            line += time;
            line += " " + name + " " + (parsed ? trap.oidText : "?") + " " +
                    HexString(made.message.data(), made.message.size(), "") + "\n";
            break;
    }
    m_out.Write(line.data(), line.size());
    return parsed;
}
