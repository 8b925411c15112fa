/*
 * Receives the monitor's traps, turns the ICD and EM ones into inputs, and has the router
 * translate them and hand the resulting KPIs to the sinks. AP records from a file are merged in by
 * time: before each input from the monitor, those due by then are translated, and Finish() plays
 * the rest. The entry points take m_lock, while Take(), Translate(), ApRecordsUntil() and
 * SetError() rely on it being held and must not take it again. Counts() and Error() give copies
 * made under the same lock.
 */
#include "tools/replay/ReplayTranslator.h"

#include <exception>
#include <new>
#include <utility>

#include "IcdFrame.h"
#include "base/RecordReader.h"
#include "mdmi_platform/wall_clock.h"
#include "tools/layout/LayoutEmMessage.h"

using MonitorTrapType = libmdmonitor::TRAP_TYPE;

ReplayTranslator::ReplayTranslator(KpiRouter& router, const libmdmonitor::FrameDecoder& decoder,
                                   std::vector<KpiSink*> sinks, uint64_t baseMicros, ApRecordFile* ap,
                                   FrameOffsets* offsets)
    : m_router(router), m_decoder(decoder), m_sinks(std::move(sinks)), m_baseMicros(baseMicros), m_ap(ap),
      m_offsets(offsets) {
    // Without a file there is nothing to merge, and ApRecordsUntil() returns before it touches the
    // null pointer.
    m_apDone = m_ap == nullptr;
}

void ReplayTranslator::Translate(const RoutedInput& input, const std::vector<int>& kpis, uint64_t modemMicros,
                                 const InputLabel& label, const TranslateContext* context, int sim,
                                 int64_t offset) {
    // The mask keeps the index within the four source slots.
    const size_t source = static_cast<size_t>(input.source) & 3;
    if (kpis.empty()) {
        ++m_counts.untaken[source];
        return;
    }
    // Counted once per input, while taken goes up for each KPI the input is offered to, whether or
    // not a value comes of it.
    ++m_counts.inputs[source];
    for (int k : kpis) {
        if (static_cast<size_t>(k) >= m_counts.taken.size()) m_counts.taken.resize(static_cast<size_t>(k) + 1);
        ++m_counts.taken[static_cast<size_t>(k)];
    }
    // A time of 0 would make the plug-in stamp the wall clock.
    const unsigned long time = m_baseMicros + modemMicros != 0 ? m_baseMicros + modemMicros : 1;
    // Translators that stamp the wall clock stamp the input's time.
    mdmi_platform::SetInputTime(time);
    // The number goes up with each routed input, and all KPIs made from one input share the same
    // origin.
    const KpiOrigin origin{label, time, sim, offset, ++m_inputs};
    m_router.translate(input, kpis, time, [&](const ProducedTrap& made) {
        // Every sink gets the KPI before it is counted; one that throws ends the input there.
        for (KpiSink* sink : m_sinks) sink->Take(made, origin);
        const auto k = static_cast<size_t>(made.kpiType);  // the router's, from 0
        if (k >= m_made.size()) m_made.resize(k + 1);
        ++m_made[k];
        ++m_counts.kpiTotal;
        // Atomic, so the running total can be read without the lock. Relaxed order is enough for a
        // lone number that guards no other data.
        m_kpiTotal.fetch_add(1, std::memory_order_relaxed);
    }, context);
}

// Plays AP records up to and including the given time. With records at 5, 9 and 12, a call for 10
// translates 5 and 9 and keeps 12 in m_nextAp for a later call. The file is taken in its own
// order, so a late record holds back those behind it.
void ReplayTranslator::ApRecordsUntil(uint64_t modemMicros, bool last) {
    while (!m_apDone) {
        if (!m_hasNextAp) {
            m_hasNextAp = m_ap->Next(m_nextAp);
            if (!m_hasNextAp) {
                m_apDone = true;
                if (m_ap->failed()) SetError(m_ap->error());
                return;
            }
        }
        // Returns with m_hasNextAp still set, so the record is not lost. With last set the time is
        // ignored.
        if (!last && m_nextAp.timeMicros > modemMicros) return;
        m_hasNextAp = false;
        RoutedInput input;
        input.source = m_nextAp.input.source;
        input.id = m_nextAp.input.id;
        // Points into m_nextAp, so the input must be used up before the next record is read over
        // it.
        input.bytes = m_nextAp.input.bytes.data();
        input.length = m_nextAp.input.bytes.size();
        InputLabel label;
        label.source = input.source;
        label.id = input.id;
        const TranslateContext context{m_nextAp.sim};
        // An AP record has no place in a capture, hence the offset of -1.
        Translate(input, m_router.route(input), m_nextAp.timeMicros, label, &context, m_nextAp.sim, -1);
    }
}

// Asks the router once per message ID and remembers the address of its list, so the router must
// keep that list in place. The name counts only on the first call for an ID.
const std::vector<int>& ReplayTranslator::EmRoute(uint64_t msgId, const char* name) {
    auto it = m_emRoutes.find(msgId);
    if (it == m_emRoutes.end()) it = m_emRoutes.emplace(msgId, &m_router.routeEm(name)).first;
    return *it->second;
}

void ReplayTranslator::OnTrap(MonitorTrapType type, const uint8_t* payload, size_t length) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Runs on the monitor's sender thread, where nothing may escape: a failure stops the replay instead.
    try {
        Take(type, payload, length);
    } catch (const std::bad_alloc&) {
        SetError("out of memory");
    } catch (const std::exception& e) {
        SetError(e.what());
    }
}

void ReplayTranslator::Take(MonitorTrapType type, const uint8_t* payload, size_t length) {
    // Counted before the payload is parsed, so a malformed trap appears here and under malformed.
    if (type >= 0 && static_cast<size_t>(type) < libmdmonitor::TRAP_TYPE_SLOTS) ++m_counts.traps[type];
    // Time frames are not among the offsets (see FrameOffsets).
    const int64_t offset =
        m_offsets != nullptr && type != libmdmonitor::TRAP_TYPE_PSTIME ? m_offsets->Delivered(payload, length) : -1;
    switch (type) {
        case libmdmonitor::TRAP_TYPE_PSTIME:
            // The modem's time counter (milliseconds) of the EM messages that follow.
            {
                RecordReader frame(payload, length);
                const uint32_t ms = frame.u32(2);
                // An unreadable frame leaves the earlier time in force. Widening before the
                // multiplication matters: in 32 bits the result would wrap after 4294967 ms, about
                // 72 minutes.
                if (frame.ok()) m_emMicros = static_cast<uint64_t>(ms) * 1000;
            }
            return;
        case libmdmonitor::TRAP_TYPE_ICD_RECORD:
        case libmdmonitor::TRAP_TYPE_ICD_EVENT: {
            IcdFrameView view;
            if (!ParseIcdFrame(payload, length, view)) {
                ++m_counts.malformed;
                return;
            }
            // AP records due by this time go first, so that the translators get both streams in
            // time order.
            ApRecordsUntil(view.timestamp, false);
            RoutedInput input;
            input.source = KPI_SOURCE_ICD;
            input.icdRecord = view.isRecord;
            input.id = view.id;
            input.bytes = payload;
            input.length = length;
            InputLabel label;
            label.source = KPI_SOURCE_ICD;
            label.icdRecord = view.isRecord;
            label.id = view.id;
            Translate(input, m_router.routeIcd(view.isRecord, view.id), view.timestamp, label, nullptr, 0, offset);
            return;
        }
        case libmdmonitor::TRAP_TYPE_EM: {
            LayoutEmMessage em;
            if (!em.Bind(m_decoder, payload, length)) {
                ++m_counts.malformed;
                return;
            }
            // An EM message takes the time of the last time frame, so all those between two time
            // frames share one time.
            ApRecordsUntil(m_emMicros, false);
            RoutedInput input;
            input.source = KPI_SOURCE_EM;
            // Points to a local object, valid only until this case ends; Translate() is done with
            // it by then.
            input.em = &em;
            InputLabel label;
            label.source = KPI_SOURCE_EM;
            label.emName = em.name();
            Translate(input, EmRoute(em.msgId(), em.name()), m_emMicros, label, nullptr, em.simIndex(), offset);
            return;
        }
        default:
            // OTA, VoLTE and IP traps feed no translator.
            return;
    }
}

void ReplayTranslator::OnDiscarded(MonitorTrapType type, uint32_t count) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (type >= 0 && static_cast<size_t>(type) < libmdmonitor::TRAP_TYPE_SLOTS) m_counts.discarded[type] += count;
}

void ReplayTranslator::OnMark(uint64_t n) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Taken under the lock because Take() uses the same offsets when a trap is delivered.
    if (m_offsets != nullptr) m_offsets->MarkArrived(n);
}

void ReplayTranslator::OnMalformed() {
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_counts.malformed;
}

// To be called after the last trap: it plays all remaining AP records whatever their time, and a
// trap that came later would find none left to merge.
void ReplayTranslator::Finish() {
    std::lock_guard<std::mutex> guard(m_lock);
    ApRecordsUntil(0, true);
}

void ReplayTranslator::SetError(const std::string& error) {
    // The first error is kept, as later ones may only follow from it. The flag is raised after the
    // text is stored.
    if (!m_error.empty()) return;
    m_error = error;
    m_hasError.store(true, std::memory_order_release);
}

ReplayCounts ReplayTranslator::Counts() {
    std::lock_guard<std::mutex> guard(m_lock);
    ReplayCounts counts = m_counts;
    // Turns the array into map entries for KPIs that made at least one value; the summary takes a
    // missing entry to mean that nothing was made.
    for (size_t k = 0; k < m_made.size(); ++k)
        if (m_made[k] != 0) counts.kpis[static_cast<int>(k)] = m_made[k];
    return counts;
}

std::string ReplayTranslator::Error() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_error;
}
