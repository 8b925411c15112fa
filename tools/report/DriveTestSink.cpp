/*
 * Sorts KPI trap messages by role and builds up the report from them. Take counts each message,
 * and unless its role is Count decodes the value and passes it to the handler of that role.
 * Serving cell identities arrive in parts, apart from the measurements: parts gather in
 * m_reporting, SettleIdentity moves them to m_identity, and Attach copies them to a matching cell.
 * Begin has to come before the first Take, since KindOf keeps what it finds, and Finish comes last
 * to settle the identity still open.
 */
#include "tools/report/DriveTestSink.h"

#include <cstring>

#include "asn_application.h"
#include "tools/common/AsnFields.h"
#include "tools/common/AsnValueText.h"
#include "tools/common/TrapMessage.h"

namespace {

// The KPIs the page reads members of, by catalogue name. The serving cell identity KPIs give one part each.
constexpr const char* kServingKpi = "servingCellMeasurement";
constexpr const char* kNeighbourKpi = "neighborCellMeasurements";
struct IdentityKpi {
    const char* kpi;
    const char* part;
};
// The part names are the ones IdentityPart compares against; a part it does not know would be read
// and then dropped.
constexpr IdentityKpi kIdentityKpis[] = {
    {"dlFrequencyValue", "earfcn"},    {"bandIndicatorValue", "band"}, {"trackingAreaCode", "tac"},
    {"cellIdValue", "cellId"},         {"mccMncValue", "plmn"},
};


// "310-260" from the digit lists of a PLMN identity.
std::string PlmnText(const asn_TYPE_descriptor_t* type, const void* value) {
    // Digits 3, 1, 0 and 2, 6, 0 give "310-260". When either list is missing the result is empty,
    // which Identity::Any and Attach treat as no PLMN reported.
    std::string text;
    for (const char* part : {"mcc", "mnc"}) {
        const asn_TYPE_descriptor_t* digitsType = nullptr;
        const void* digits = nullptr;
        if (!AsnMember(type, value, part, digitsType, digits)) return "";
        if (!text.empty()) text += '-';
        AsnForEachElement(digitsType, digits, [&](const asn_TYPE_descriptor_t* t, const void* v) {
            long digit = 0;
            if (AsnInteger(t, v, digit) && digit >= 0 && digit <= 9) text += static_cast<char>('0' + digit);
        });
    }
    return text;
}

}  // namespace

// The name must be longer than the suffix: "ratEvent" is an event KPI, a bare "Event" is not.
bool IsEventKpi(const std::string& name) {
    static constexpr char kSuffix[] = "Event";
    const size_t n = sizeof kSuffix - 1;
    return name.size() > n && name.compare(name.size() - n, n, kSuffix) == 0;
}

void DriveTestSink::Begin(const TranslatorManagerBase& manager) { m_manager = &manager; }

// A series is created on its first sample and starts at the earliest time known at that moment. If
// an earlier time turns up afterwards, the origin stays and the sample counts in the first bucket.
DownsampledSeries& DriveTestSink::NewSeries(std::unique_ptr<DownsampledSeries>& slot) {
    if (!slot) slot = std::make_unique<DownsampledSeries>(m_test.firstMs);
    return *slot;
}

// Each kpiType is classified once and the answer kept, so a type looked up without a translator
// stays "kpi" plus its number, with no ASN.1 type. The returned reference survives later
// insertions, as unordered_map does not move its elements.
const DriveTestSink::KpiKind& DriveTestSink::KindOf(int kpiType) {
    auto it = m_kinds.find(kpiType);
    if (it != m_kinds.end()) return it->second;
    KpiKind kind;
    const BaseTranslator* t = m_manager != nullptr ? m_manager->getTranslator(kpiType) : nullptr;
    kind.name = t != nullptr ? t->kpiName() : "kpi" + std::to_string(kpiType);
    const std::string& name = kind.name;
    kind.type = t != nullptr ? const_cast<asn_TYPE_descriptor_t*>(t->asnDescriptor()) : nullptr;
    if (IsEventKpi(name)) kind.role = Role::Event;
    else if (name == kServingKpi) kind.role = Role::Serving;
    else if (name == kNeighbourKpi) kind.role = Role::Neighbours;
    for (const IdentityKpi& i : kIdentityKpis)
        if (name == i.kpi) {
            kind.role = Role::Identity;
            kind.identityMember = i.part;
        }
    // Any other KPI with a throughput member is drawn as a series of it.
    if (kind.role == Role::Count && kind.type != nullptr)
        for (int i = 0; i < kind.type->elements_count; ++i)
            if (kind.type->elements[i].name != nullptr && std::strcmp(kind.type->elements[i].name, "throughput") == 0)
                kind.role = Role::Throughput;
    return m_kinds.emplace(kpiType, kind).first->second;
}

// The tally is updated before the value is examined, so a message that does not parse or decode
// still counts. Such a failure is shown only for event KPIs, as a row with the problem in place of
// the value; the other roles just add nothing to the charts and cells.
void DriveTestSink::Take(const ProducedTrap& made, const KpiOrigin& origin) {
    const InputLabel& input = origin.input;
    TrapMessage trap;
    const bool parsed = ParseTrapMessage(made.message, made.length, trap);
    const uint64_t time = trap.timeMillis;
    if (!m_test.any) {
        m_test.any = true;
        m_test.firstMs = m_test.lastMs = time;
    }
    if (time < m_test.firstMs) m_test.firstMs = time;
    if (time > m_test.lastMs) m_test.lastMs = time;
    ++m_test.kpis;

    const KpiKind& kind = KindOf(made.kpiType);
    KpiTally& tally = m_test.tallies[made.kpiType];
    if (tally.count == 0) {
        tally.name = kind.name;
        tally.event = kind.role == Role::Event;
        tally.firstMs = time;
    }
    ++tally.count;
    tally.lastMs = time;
    // KPIs that are only counted leave here and are spared the decoding.
    if (kind.role == Role::Count) return;

    if (!parsed) {
        if (kind.role == Role::Event) Event(time, made.kpiType, input, nullptr, nullptr, "malformed trap message");
        return;
    }
    if (!m_decoded.Decode(kind.type, trap.value, trap.valueLength)) {
        if (kind.role == Role::Event) {
            const std::string problem = kind.type != nullptr ? std::string("does not decode as ") + kind.type->name
                                                             : "the KPI has no ASN.1 type";
            Event(time, made.kpiType, input, nullptr, nullptr, problem.c_str());
        }
        return;
    }
    switch (kind.role) {
        case Role::Event: return Event(time, made.kpiType, input, kind.type, m_decoded.value(), nullptr);
        case Role::Serving: return Serving(time, kind.type, m_decoded.value());
        case Role::Neighbours: return Neighbours(time, kind.type, m_decoded.value());
        case Role::Identity: return IdentityPart(time, kind.identityMember, kind.type, m_decoded.value());
        case Role::Throughput: {
            long v = 0;
            // The map entry is made only once the number has been read, so a KPI whose values
            // never give one leaves no null series behind.
            if (AsnIntegerMember(kind.type, m_decoded.value(), "throughput", v))
                NewSeries(m_test.throughput[made.kpiType]).Add(time, static_cast<double>(v));
            return;
        }
        case Role::Count: return;
    }
}

// When problem is set, type and value are not used and may be null.
void DriveTestSink::Event(uint64_t timeMs, int kpiType, const InputLabel& input, asn_TYPE_descriptor_t* type,
                          const void* value, const char* problem) {
    ReportEvent e;
    e.timeMs = timeMs;
    e.kpiType = kpiType;
    e.input = input.Text();
    if (problem != nullptr) {
        e.value = std::string("(") + problem + ")";
    } else {
        AppendAsnValue(type, value, AsnTextStyle::Text, e.value);
        // A value of 1200 characters keeps its first 1000 and ends in " ... (200 characters
        // more)".
        if (e.value.size() > kEventValueLimit) {
            const size_t left = e.value.size() - kEventValueLimit;
            e.value.resize(kEventValueLimit);
            e.value += " ... (" + std::to_string(left) + " characters more)";
        }
    }
    m_test.events.push_back(std::move(e));
}

// Finds or adds the cell and moves its last-seen time. The index holds positions, not pointers,
// because the vector may move its cells as it grows; for the same reason the returned reference is
// good only until another cell is added.
CellSeen& DriveTestSink::Cell(long earfcn, long pci, uint64_t timeMs) {
    auto it = m_cellIndex.find({earfcn, pci});
    if (it == m_cellIndex.end()) {
        CellSeen c;
        c.earfcn = earfcn;
        c.pci = pci;
        c.firstMs = timeMs;
        m_test.cells.push_back(c);
        it = m_cellIndex.emplace(std::make_pair(earfcn, pci), m_test.cells.size() - 1).first;
    }
    CellSeen& cell = m_test.cells[it->second];
    cell.lastMs = timeMs;
    return cell;
}

// An identity with an EARFCN goes only to a cell on that EARFCN; one without goes to whichever
// cell is passed. Parts not reported leave the cell's earlier values alone, and attached records
// that this identity has found a cell.
void DriveTestSink::Attach(CellSeen& cell) {
    const Identity& id = m_identity;
    if (id.earfcn && *id.earfcn != cell.earfcn) return;
    if (id.band) cell.band = id.band;
    if (id.tac) cell.tac = id.tac;
    if (id.cellId) cell.cellId = id.cellId;
    if (!id.plmn.empty()) cell.plmn = id.plmn;
    m_identity.attached = true;
}

void DriveTestSink::Serving(uint64_t timeMs, const asn_TYPE_descriptor_t* type, const void* value) {
    // A measurement closes the report being gathered, so that its parts are in m_identity before
    // the cells below are matched.
    SettleIdentity();
    AsnForEachElement(type, value, [&](const asn_TYPE_descriptor_t* t, const void* v) {
        long carrier = 0;
        AsnIntegerMember(t, v, "carrierIndex", carrier);
        for (size_t q = 0; q < kServingQuantityCount; ++q) {
            long level = 0;
            if (AsnIntegerMember(t, v, kServingQuantities[q].member, level))
                NewSeries(m_test.serving[q][carrier]).Add(timeMs, static_cast<double>(level));
        }
        long pci = 0, earfcn = 0;
        // The levels above are charted even when the cell is not named; this return skips only the
        // rest of this carrier's entry.
        if (!AsnIntegerMember(t, v, "physCellId", pci) || !AsnIntegerMember(t, v, "earfcn", earfcn)) return;
        // The pair here is (PCI, EARFCN), the reverse of the m_cellIndex key. A carrier's first
        // measurement only sets the starting point; a change is recorded when either number
        // differs from the one before.
        auto last = m_servingOf.find(carrier);
        if (last == m_servingOf.end()) {
            m_servingOf.emplace(carrier, std::make_pair(pci, earfcn));
        } else if (last->second != std::make_pair(pci, earfcn)) {
            m_test.cellChanges.push_back({timeMs, carrier, last->second.first, pci, last->second.second, earfcn});
            last->second = {pci, earfcn};
            // The identity given to the cell left behind is not the new cell's; one reported since, not yet
            // given to any cell, is.
            if (carrier == 0 && m_identity.attached) m_identity = Identity{};
        }
        CellSeen& cell = Cell(earfcn, pci, timeMs);
        ++cell.servingMeasurements;
        // Only carrier 0 takes the identity; cells on other carriers are counted without one.
        if (carrier == 0) {
            m_primaryCell = m_cellIndex[{earfcn, pci}];
            Attach(cell);
        }
    });
}

void DriveTestSink::Neighbours(uint64_t timeMs, const asn_TYPE_descriptor_t* type, const void* value) {
    AsnForEachElement(type, value, [&](const asn_TYPE_descriptor_t* t, const void* v) {
        long pci = 0, earfcn = 0, rsrp = 0;
        if (!AsnIntegerMember(t, v, "physCellId", pci) || !AsnIntegerMember(t, v, "earfcn", earfcn)) return;
        ++Cell(earfcn, pci, timeMs).neighbourMeasurements;
        if (!AsnIntegerMember(t, v, "rsrp", rsrp)) return;
        auto series = m_test.neighbourRsrp.find({earfcn, pci});
        if (series == m_test.neighbourRsrp.end()) {
            // The limit stops new series only: neighbours that already have one go on being
            // charted, and the cell itself was counted above.
            if (m_test.neighbourRsrp.size() >= DriveTest::kNeighbourSeries) return;
            series = m_test.neighbourRsrp.emplace(std::make_pair(earfcn, pci), nullptr).first;
        }
        NewSeries(series->second).Add(timeMs, static_cast<double>(rsrp));
    });
}

// With no parts gathered this does nothing, so m_identity is kept across measurements. Otherwise
// the old identity must be given its own cell, under PCI -1 and EARFCN -1 if it had none, before
// the new one overwrites it.
void DriveTestSink::SettleIdentity() {
    if (!m_reporting.Any()) return;
    if (m_identity.Any() && !m_identity.attached) {
        CellSeen& cell = Cell(m_identity.earfcn.value_or(-1), -1, m_identity.timeMs);
        Attach(cell);
    }
    m_identity = m_reporting;
    m_reporting = Identity{};
    // The cell measured last on the primary carrier takes it when the EARFCN is its own; otherwise the next
    // measurement of the EARFCN does.
    if (m_primaryCell) Attach(m_test.cells[*m_primaryCell]);
}

void DriveTestSink::IdentityPart(uint64_t timeMs, const char* part, const asn_TYPE_descriptor_t* type,
                                 const void* value) {
    // Parts belong together when their times are equal: an EARFCN and a TAC both at 1000 form one
    // report, and a part at 1500 settles that report and starts the next.
    if (m_reporting.Any() && m_reporting.timeMs != timeMs) SettleIdentity();
    Identity& id = m_reporting;
    id.timeMs = timeMs;
    long number = 0;
    if (std::strcmp(part, "plmn") == 0) id.plmn = PlmnText(type, value);
    else if (!AsnInteger(type, value, number)) return;
    else if (std::strcmp(part, "earfcn") == 0) id.earfcn = number;
    else if (std::strcmp(part, "band") == 0) id.band = number;
    else if (std::strcmp(part, "tac") == 0) id.tac = number;
    else if (std::strcmp(part, "cellId") == 0) id.cellId = number;
}

// The first call moves parts still being gathered into m_identity, which may then need a cell of
// its own.
DriveTest& DriveTestSink::Finish() {
    SettleIdentity();
    // A last identity that no measurement named.
    if (m_identity.Any() && !m_identity.attached) Attach(Cell(m_identity.earfcn.value_or(-1), -1, m_identity.timeMs));
    // Cleared so that a second call does not count the same identity again.
    m_identity = Identity{};
    return m_test;
}
