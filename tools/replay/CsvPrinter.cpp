/*
 * Turns each KPI into CSV rows and sends them to the shared output or to one file per KPI. Take
 * decodes the trap, ValueRows builds the rows through Cells, and Write puts the header from
 * HeaderRow ahead of them where one is due. Names walks the ASN.1 type for the header and Cells
 * walks the same type for the values, so the two must visit members in the same order or cells
 * land under the wrong columns. With a folder, Open comes before the first Take and Close after
 * the last, as Close is what commits the files. The first file error is kept in m_error and stops
 * all later file writing.
 */
#include "tools/replay/CsvPrinter.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "INTEGER.h"
#include "asn_SET_OF.h"
#include "asn_application.h"
#include "tools/common/AsnTypeKind.h"
#include "tools/common/AsnValueText.h"
#include "tools/common/TimeText.h"
#include "tools/common/TrapMessage.h"

namespace {

// Deeper than this a value is one cell (as JSON): no MDMI type nests so far.
constexpr int kMaxDepth = 16;

// TailCells writes its cells in this order; a change here needs the same change there.
const char* const kTailColumns[] = {"kpi", "time_us", "sim", "offset", "input"};

std::string Join(const std::string& prefix, const char* name) { return prefix.empty() ? name : prefix + "." + name; }

void AppendCell(const std::string& text, std::string& row) {
    // Only text with a comma, a quote or a line break is quoted, with inner quotes doubled: say
    // "hi" becomes "say ""hi""".
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        row += text;
        return;
    }
    row += '"';
    for (char c : text) {
        if (c == '"') row += '"';
        row += c;
    }
    row += '"';
}

// One to three bytes are enough, because the code point comes from four hex digits and is at most
// 0xFFFF. For example 0xE9 gives 0xC3 0xA9.
void AppendUtf8(uint32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// A JSON string literal (as AppendJsonString writes them) back to its characters; any other JSON text
// (a number, a name, an array) as it stands.
std::string Unquoted(const std::string& json) {
    if (json.size() < 2 || json.front() != '"') return json;
    std::string out;
    for (size_t i = 1; i + 1 < json.size(); ++i) {
        // The loop stops before the closing quote. A backslash with no character between it and
        // that quote is copied as it is.
        if (json[i] != '\\' || i + 2 >= json.size()) {
            out += json[i];
            continue;
        }
        const char e = json[++i];
        // The four digits must lie within the text; i then moves past them, and the loop's own
        // step goes on to the next character.
        if (e == 'u' && i + 4 < json.size()) {
            AppendUtf8(static_cast<uint32_t>(std::stoul(json.substr(i + 1, 4), nullptr, 16)), out);
            i += 4;
        } else {
            out += e;
        }
    }
    return out;
}

void Names(asn_TYPE_descriptor_t* t, const std::string& prefix, int depth, std::vector<std::string>& out) {
    // The columns follow the type, so a type that contains itself would recurse without end; the
    // depth limit turns the rest into one column. Cells applies the same limit, which keeps both
    // at the same count.
    const AsnKind kind = depth < kMaxDepth ? AsnKindOf(t) : AsnKind::Other;
    if (kind == AsnKind::Sequence) {
        for (int i = 0; i < t->elements_count; ++i) {
            const asn_TYPE_member_t& m = t->elements[i];
            Names(m.type, Join(prefix, m.name), depth + 1, out);
            // The name's column comes right after the member's own. A sequence of a (with named
            // numbers) and a CHOICE b of c and d gives a, a_text, b.c, b.d.
            if (AsnHasNamedNumbers(m.type)) out.push_back(Join(prefix, m.name) + kAsnTextSuffix);
        }
        if (AsnIsPlmn(t)) out.push_back(Join(prefix, kAsnPlmnTextMember));
    } else if (kind == AsnKind::Choice) {
        for (int i = 0; i < t->elements_count; ++i) Names(t->elements[i].type, Join(prefix, t->elements[i].name), depth + 1, out);
    } else {
        out.push_back(prefix.empty() ? "value" : prefix);
    }
}

const char* NumberName(const asn_TYPE_member_t& m, const void* v) {
    long number = 0;
    if (AsnKindOf(m.type) == AsnKind::NativeInt)
        number = *static_cast<const long*>(v);
    else if (asn_INTEGER2long(static_cast<const INTEGER_t*>(v), &number) != 0)
        return nullptr;
    return AsnNumberName(m.type, number);
}

// The cells of the value (null: absent, all empty) in the order Names gives their columns, each after a comma.
void Cells(asn_TYPE_descriptor_t* t, const void* v, int depth, std::string& row) {
    // An absent value is still walked to its leaves, so it adds as many commas as a present one.
    // With a = 1 named up and d = 4 chosen in b, the columns a, a_text, b.c, b.d get ",1,up,,4".
    const AsnKind kind = depth < kMaxDepth ? AsnKindOf(t) : AsnKind::Other;
    if (kind == AsnKind::Sequence) {
        for (int i = 0; i < t->elements_count; ++i) {
            const asn_TYPE_member_t& m = t->elements[i];
            const void* mv = v != nullptr ? AsnMemberValue(m, v) : nullptr;
            Cells(m.type, mv, depth + 1, row);
            if (AsnHasNamedNumbers(m.type)) {
                row += ',';
                if (const char* name = mv != nullptr ? NumberName(m, mv) : nullptr) row += name;
            }
        }
        if (AsnIsPlmn(t)) {
            row += ',';
            if (v != nullptr) AppendPlmnText(t, v, row);
        }
        return;
    }
    if (kind == AsnKind::Choice) {
        // Alternatives count from 1, and 0 matches none, so an absent CHOICE leaves the cells of
        // every alternative empty.
        const int present = v != nullptr ? AsnChoicePresent(t, v) : 0;
        for (int i = 0; i < t->elements_count; ++i) {
            const asn_TYPE_member_t& m = t->elements[i];
            Cells(m.type, present == i + 1 ? AsnMemberValue(m, v) : nullptr, depth + 1, row);
        }
        return;
    }
    row += ',';
    if (v == nullptr) return;
    std::string json;
    AppendAsnValue(t, v, AsnTextStyle::Json, json);
    AppendCell(Unquoted(json), row);
}

// Starts with a comma so that it can follow the value's cells directly. Kpi x, time 5, sim 0, no
// offset and input a give ",x,5,0,,a". A negative offset means unknown and leaves its cell empty.
std::string TailCells(const std::string& kpi, const KpiOrigin& origin) {
    std::string tail;
    tail += ',';
    AppendCell(kpi, tail);
    tail += ',' + std::to_string(origin.timeMicros) + ',' + std::to_string(origin.sim) + ',';
    if (origin.offset >= 0) tail += std::to_string(origin.offset);
    tail += ',';
    AppendCell(origin.input.Text(), tail);
    return tail;
}

}  // namespace

std::string CsvPrinter::HeaderRow(asn_TYPE_descriptor_t* type) {
    std::vector<std::string> names{"time"};
    if (type != nullptr) {
        asn_TYPE_descriptor_t* rowType = type;
        // A list has one row per element, so its columns are those of the element type; ValueRows
        // makes the same choice.
        if (AsnKindOf(type) == AsnKind::List && type->elements_count > 0) rowType = type->elements[0].type;
        Names(rowType, "", 0, names);
    }
    for (const char* c : kTailColumns) names.emplace_back(c);
    std::string row;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) row += ',';
        AppendCell(names[i], row);
    }
    return row + "\n";
}

// The time and the tail are the same for each row of a value, so the caller makes them once. A
// null type gives a row of just these two, matching the header that HeaderRow makes for it.
std::string CsvPrinter::ValueRows(asn_TYPE_descriptor_t* type, const void* value, const std::string& tail,
                                  const std::string& time) {
    std::string rows;
    auto row = [&](asn_TYPE_descriptor_t* t, const void* v) {
        rows += time;
        if (t != nullptr) Cells(t, v, 0, rows);
        rows += tail;
        rows += '\n';
    };
    if (type != nullptr && AsnKindOf(type) == AsnKind::List && type->elements_count > 0) {
        asn_TYPE_descriptor_t* element = type->elements[0].type;
        // asn1c lists of any element type begin with the same array and count, which lets one cast
        // serve them all.
        const auto* list = static_cast<const asn_anonymous_set_*>(value);
        // An empty list still shows the KPI's time.
        if (list == nullptr || list->count == 0) row(element, nullptr);
        for (int i = 0; list != nullptr && i < list->count; ++i) row(element, list->array[i]);
    } else {
        row(type, value);
    }
    return rows;
}

CsvPrinter::CsvPrinter(KpiOutput& out, std::string dir, const TranslatorManagerBase& manager,
                       std::vector<NamedInput> inputs)
    : m_out(out), m_dir(std::move(dir)), m_manager(manager), m_inputs(std::move(inputs)) {}

bool CsvPrinter::Open(std::string& error) {
    if (m_dir.empty()) return true;
    struct stat st {};
    if (stat(m_dir.c_str(), &st) != 0) {
        // Only a missing folder is made, and only its last level: mkdir fails when the parent is
        // not there.
        if (errno != ENOENT || mkdir(m_dir.c_str(), 0777) != 0) {
            error = m_dir + ": cannot make the CSV folder: " + std::strerror(errno);
            return false;
        }
    } else if (!S_ISDIR(st.st_mode)) {
        error = m_dir + ": is not a folder (--csv-dir)";
        return false;
    }
    return true;
}

void CsvPrinter::Take(const ProducedTrap& made, const KpiOrigin& origin) {
    const BaseTranslator* t = m_manager.getTranslator(made.kpiType);
    // A KPI type without a translator still gets a row: type 12 is named kpi12 and has no value
    // columns.
    const std::string name = t != nullptr ? t->kpiName() : "kpi" + std::to_string(made.kpiType);
    auto* type = t != nullptr ? const_cast<asn_TYPE_descriptor_t*>(t->asnDescriptor()) : nullptr;
    std::string time = FormatUtcMicros(origin.timeMicros);
    // Position 10 follows the ten characters of the date, as in 2024-01-31, and holds the
    // separator before the time.
    time[10] = ' ';
    time.pop_back();  // the Z: the column is UTC by definition
    TrapMessageView trap;
    const bool decoded = type != nullptr && ViewTrapMessage(made.message, made.length, trap) &&
                         m_decoded.Decode(type, trap.value, trap.valueLength);
    // A value that does not decode keeps its row, with the value's cells empty.
    const std::string rows = ValueRows(type, decoded ? m_decoded.value() : nullptr, TailCells(name, origin), time);
    // The rows are text of their own by now, so the decoded value can go; releasing it earlier
    // would leave ValueRows with a dangling pointer.
    m_decoded.Release();
    Write(made.kpiType, name, type, rows);
}

void CsvPrinter::Write(int kpiType, const std::string& name, asn_TYPE_descriptor_t* type, const std::string& rows) {
    if (m_dir.empty()) {
        // The header depends on the row before, not on whether this KPI was seen: types 5, 5, 7, 5
        // give three headers.
        if (kpiType != m_lastKpi) {
            const std::string header = HeaderRow(type);
            m_out.Write(header.data(), header.size());
            m_lastKpi = kpiType;
        }
        m_out.Write(rows.data(), rows.size());
        return;
    }
    if (!m_error.empty()) return;
    KpiFile& f = m_files[kpiType];
    // The file is opened at the KPI's first row, so a KPI that never comes leaves no file.
    if (f.file == nullptr) {
        f.file = std::make_unique<OutputFile>();
        const std::string path = m_dir + "/" + name + ".csv";
        const std::string header = HeaderRow(type);
        if (!f.file->Open(path, m_inputs) || !f.file->Write(header.data(), header.size())) return Fail(f.file->error());
    }
    if (!f.file->Write(rows.data(), rows.size())) Fail(f.file->error());
}

void CsvPrinter::Fail(const std::string& error) {
    // The first error is the one reported; later ones are often its consequences. m_error is set
    // before the release store, so a thread that sees failed() as true also sees the text.
    if (!m_error.empty()) return;
    m_error = error;
    m_failed.store(true, std::memory_order_release);
}

// Uses m_files and m_error without a lock, so no Take may run at the same time.
bool CsvPrinter::Close(std::string& error) {
    for (auto& entry : m_files) {
        OutputFile& f = *entry.second.file;
        // Checked for each file: once a commit fails, the files after it are abandoned, while
        // those already committed stay in place.
        if (!m_error.empty()) {
            f.Abandon();
            continue;
        }
        if (f.isOpen() && !f.Commit()) Fail(f.error());
    }
    m_files.clear();
    error = m_error;
    return m_error.empty();
}
