/*
 * Turns each trap message into one line in the chosen format and hands it to the output in a
 * single Write. Print parses the message, takes the texts its KPI type shares from TextsOf and,
 * except in the hex formats, adds the value through AppendValue; JSON lines also reuse texts kept
 * per input. These caches and the line buffer are members changed without a lock, so calls to
 * Print must not overlap. A message that does not parse still gives a line.
 */
#include "tools/replay/KpiPrinter.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "asn_application.h"
#include "base/HexText.h"
#include "tools/common/AsnValueText.h"
#include "tools/common/TimeText.h"
#include "tools/common/TrapMessage.h"

namespace {

template <typename Number>
void AppendNumber(Number n, std::string& out, int base = 10) {
    // The longest 64-bit decimal takes 20 characters, sign included, so to_chars cannot run out of
    // room in base 10; base 2 would not fit.
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, n, base).ptr);
}

}  // namespace

void InputLabel::AppendText(std::string& out) const {
    switch (source) {
        case KPI_SOURCE_ICD: {
            out += icdRecord ? "icd-record 0x" : "icd-event 0x";
            // A 32-bit id has at most 8 hex digits, and to_chars adds no terminator. Shorter ones
            // are padded to four, so 0x7c reads 0x007c.
            char digits[8];
            const size_t n = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, id, 16).ptr - digits);
            if (n < 4) out.append(4 - n, '0');
            out.append(digits, n);
            return;
        }
        case KPI_SOURCE_EM:
            out += "em ";
            out += emName != nullptr ? emName : "?";
            return;
        case KPI_SOURCE_AP:
            out += "ap ";
            AppendNumber(id, out);
            return;
        default:
            out += "plugin ";
            AppendNumber(id, out);
            return;
    }
}

std::string InputLabel::Text() const {
    std::string text;
    AppendText(text);
    return text;
}

KpiPrinter::KpiTexts& KpiPrinter::TextsOf(int kpiType, bool parsed, const uint8_t* oid, size_t oidLength) {
    // A number outside the catalogue is made anew each time.
    const bool listed = kpiType >= 0 && kpiType < m_manager.getKpiSize();
    // Growing the vector moves its elements and ends references returned earlier. Print asks once
    // for each message and drops the reference before the next, so it never holds a stale one.
    if (listed && static_cast<size_t>(kpiType) >= m_kpis.size()) m_kpis.resize(static_cast<size_t>(kpiType) + 1);
    KpiTexts& k = listed ? m_kpis[static_cast<size_t>(kpiType)] : m_unlisted;
    if (!listed) k.made = false;
    const std::string_view oidBytes(reinterpret_cast<const char*>(oid), oid != nullptr ? oidLength : 0);
    if (k.made && k.parsed == parsed && k.oidBytes == oidBytes) return k;
    k.made = true;
    // The remembered value goes with the old texts: in m_unlisted it may belong to another kpiType
    // with another ASN.1 type, where the same bytes would read differently.
    k.hasLast = false;
    k.parsed = parsed;
    k.oidBytes.assign(oidBytes.data(), oidBytes.size());
    // Without a translator the type stays null, which AppendValue reports as a problem, and the
    // name is made from the number, such as kpi512.
    const BaseTranslator* t = m_manager.getTranslator(kpiType);
    k.type = t != nullptr ? t->asnDescriptor() : nullptr;
    if (t != nullptr) {
        k.name = t->kpiName();
    } else {
        k.name = "kpi";
        AppendNumber(kpiType, k.name);
    }
    k.oidText.clear();
    AppendOidText(oid, oidBytes.size(), k.oidText);
    k.printed.clear();
    switch (m_format) {
        case KpiFormat::Json:
            k.printed = ",\"kpi\":";
            AppendJsonString(k.name.data(), k.name.size(), k.printed);
            k.printed += ",\"kpiType\":";
            AppendNumber(kpiType, k.printed);
            k.printed += ",\"oid\":";
            AppendJsonString(k.oidText.data(), k.oidText.size(), k.printed);
            break;
        case KpiFormat::Csv:  // the CSV printer's
        case KpiFormat::Hex:
            // The hex formats put this between the time and the message, so its outer spaces are
            // the column separators; a question mark keeps the OID column filled when the message
            // did not parse.
            k.printed = ' ' + k.name + ' ' + (parsed ? k.oidText : "?") + ' ';
            break;
        case KpiFormat::Text:
            break;
    }
    return k;
}

// Serial 0 never matches the kept texts, so an origin without a serial has them built afresh for
// each KPI.
const KpiPrinter::InputTexts& KpiPrinter::TextsOf(const KpiOrigin& origin) {
    // KPIs of one input come one after the other and share its serial.
    if (origin.serial != 0 && origin.serial == m_input.serial) return m_input;
    m_input.serial = origin.serial;
    m_input.timeMicros.clear();
    AppendNumber(origin.timeMicros, m_input.timeMicros);
    std::string& m = m_input.members;
    m = ",\"input\":";
    m += JsonLabel(origin.input);
    m += ",\"sim\":";
    AppendNumber(origin.sim, m);
    m += ",\"offset\":";
    // A negative offset means there is none; null keeps the member present in every JSON line.
    if (origin.offset >= 0)
        AppendNumber(origin.offset, m);
    else
        m += "null";
    return m_input;
}

// The returned reference lasts only until the next call, which may clear or grow m_labels; TextsOf
// copies the text at once.
const std::string& KpiPrinter::JsonLabel(const InputLabel& input) {
    const char* emName = input.emName != nullptr ? input.emName : "";
    const bool em = input.source == KPI_SOURCE_EM;
    for (const LabelText& l : m_labels)
        if (l.source == input.source && l.icdRecord == input.icdRecord && l.id == input.id && (!em || l.emName == emName))
            return l.json;
    if (m_labels.size() >= 64) m_labels.clear();  // an input of every kind there is: start over
    std::string label;
    input.AppendText(label);
    LabelText& l = m_labels.emplace_back(LabelText{input.source, input.icdRecord, input.id, em ? emName : "", {}});
    AppendJsonString(label.data(), label.size(), l.json);
    return l.json;
}

// time_ms comes from the trap message and time_us from the input, so both the serial and the
// milliseconds must match for reuse. The text opens the JSON object, which Print closes after the
// value.
const std::string& KpiPrinter::LineHead(uint64_t timeMillis, const InputTexts& input) {
    // The KPIs of one input share their times.
    if (m_head.made && m_head.serial == input.serial && m_head.timeMillis == timeMillis && input.serial != 0) return m_head.text;
    m_head.made = true;
    m_head.serial = input.serial;
    m_head.timeMillis = timeMillis;
    m_head.text = "{\"time_ms\":";
    AppendNumber(timeMillis, m_head.text);
    m_head.text += ",\"time_us\":";
    m_head.text += input.timeMicros;
    return m_head.text;
}

bool KpiPrinter::AppendValue(KpiTexts& kpi, const asn_TYPE_descriptor_t* type, const TrapMessageView& trap,
                             std::string& out) {
    auto* d = const_cast<asn_TYPE_descriptor_t*>(type);
    if (d == nullptr) {
        m_problem = "the KPI has no ASN.1 type";
        return false;
    }
    const std::string_view value(reinterpret_cast<const char*>(trap.value), trap.valueLength);
    // Equal bytes under the same KPI texts have the same type and style, so the kept text can be
    // appended without decoding. The hit also resets the count, so the next differing values are
    // kept again.
    if (kpi.hasLast && kpi.lastValue == value) {
        out += kpi.lastText;
        kpi.changes = 0;
        return true;
    }
    kpi.hasLast = false;
    const AsnTextStyle style = m_format == KpiFormat::Json ? AsnTextStyle::Json : AsnTextStyle::Text;
    const size_t at = out.size();
    if (!m_derText.Append(d, trap.value, trap.valueLength, style, out)) {
        if (!m_decoded.Decode(d, trap.value, trap.valueLength)) {
            // A decoder can leave a partly filled structure behind when it fails, so the value is
            // released on this path as well as after printing.
            m_decoded.Release();
            m_problem = std::string("does not decode as ") + d->name;
            return false;
        }
        AppendAsnValue(d, m_decoded.value(), style, out);
        m_decoded.Release();
    }
    // The text is kept for the next value while values repeat; of a KPI whose values keep changing, every
    // 16th, to notice when they start repeating.
    if (kpi.changes < 4 || kpi.changes % 16 == 0) {
        // While values keep differing, this runs at counts 0 to 3, 16, 32 and so on. If a value
        // starts repeating at count 5, it is decoded again up to count 16, kept there, and matched
        // from the next one on.
        kpi.hasLast = true;
        kpi.lastValue.assign(value.data(), value.size());
        kpi.lastText.assign(out, at, std::string::npos);
    }
    ++kpi.changes;
    return true;
}

bool KpiPrinter::Print(const ProducedTrap& made, const KpiOrigin& origin) {
    TrapMessageView trap;
    const bool parsed = ViewTrapMessage(made.message, made.length, trap);
    KpiTexts& kpi = TextsOf(made.kpiType, parsed, trap.oid, trap.oidLength);
    const asn_TYPE_descriptor_t* type = kpi.type;
    std::string& line = m_line;
    line.clear();
    switch (m_format) {
        case KpiFormat::Json: {
            const InputTexts& input = TextsOf(origin);
            line += LineHead(trap.timeMillis, input);
            line += kpi.printed;
            line += input.members;
            line += ",\"value\":";
            if (!parsed) {
                line += "null,\"error\":\"malformed trap message\"";
            } else {
                const size_t at = line.size();
                if (!AppendValue(kpi, type, trap, line)) {
                    // AppendValue may have added part of the text before it failed; cutting back
                    // to the start of the value keeps the JSON valid.
                    line.resize(at);
                    line += "null,\"error\":";
                    AppendJsonString(m_problem.data(), m_problem.size(), line);
                }
            }
            line += "}\n";
            break;
        }
        case KpiFormat::Text:
            // Milliseconds are scaled to the microseconds the formatter takes, then 23 characters
            // are kept: 10 for the date, a separator and 12 for the time with three decimals.
            line += FormatUtcMicros(trap.timeMillis * 1000).substr(0, 23) + "Z " + kpi.name + " (" + kpi.oidText + ") = ";
            if (!parsed) {
                line += "(malformed trap message)";
            } else {
                const size_t at = line.size();
                if (!AppendValue(kpi, type, trap, line)) {
                    line.resize(at);
                    line += "(" + m_problem + ")";
                }
            }
            line += "  <- ";
            origin.input.AppendText(line);
            // SIM 0 and negative offsets are left out here to keep the text short, while JSON
            // always carries both members.
            if (origin.sim != 0) line += " sim " + std::to_string(origin.sim);
            if (origin.offset >= 0) line += " @" + std::to_string(origin.offset);
            line += "\n";
            break;
        case KpiFormat::Csv:  // the CSV printer's
        case KpiFormat::Hex: {
            AppendNumber(trap.timeMillis, line);
            line += kpi.printed;
            const size_t at = line.size();
            // Each byte takes two digits, so 3 bytes add 6 characters, written straight into the
            // line. The whole message is dumped, not just its value, even when it did not parse.
            line.resize(at + 2 * made.length);
            mdmi_base::WriteHex(made.message, made.length, &line[at], mdmi_base::kLowerHexDigits);
            line += '\n';
            break;
        }
    }
    m_out.Write(line.data(), line.size());
    // Tells only whether the trap message parsed; a value that failed to decode still returns
    // true.
    return parsed;
}
