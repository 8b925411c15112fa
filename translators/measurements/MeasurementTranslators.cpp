// LTE serving and neighbour cell measurements and cell timing from the physical layer's ICD records, and
// the RAT and PLMN search events from engineering-mode messages.
#include <algorithm>
#include <cstdint>

#include "LteCellTiming.h"
#include "Meas-CellTimingOffset.h"
#include "Meas-NeighborCarrier.h"
#include "Meas-NeighborCell.h"
#include "Meas-PlmnSearchResult.h"
#include "Meas-ServingCell.h"
#include "NeighborCellMeasurements.h"
#include "PlmnSearch.h"
#include "RatInfo.h"
#include "ServingCellMeasurement.h"
#include "base/MonitorLogRule.h"
#include "translators/common/DigitList.h"
#include "translators/common/EmFieldReader.h"
#include "translators/common/IcdInput.h"
#include "translators/common/TimeStamp.h"
#include "translators/common/Translator.h"
#include "translators/common/TranslatorForm.h"

using mdmi::AppendInt;
using mdmi::AppendNew;
using mdmi::AsnValue;

namespace {

constexpr uint16_t kServingCellMeasRecord = 0x7001;
constexpr uint16_t kNeighborCellMeasRecord = 0x7002;
constexpr uint16_t kCellTimingRecord = 0x7000;
constexpr uint16_t kTimingAdvanceRecord = 0x7006;

// Measured values below these floors are reported at the floor.
constexpr long kRsrqFloor = -30;
constexpr long kRssiFloor = -110;
constexpr long kSinrFloor = -20;

long AtLeast(long value, long floor) { return std::max(value, floor); }

// RSRP (three s16), RSRQ (three s8) and RSSI (three s16) of one cell entry, combined then per receive
// antenna; RSRQ and RSSI are reported at their floors at the least.
template <typename Cell>
void ReadSignalLevels(RecordReader& r, size_t rsrp, size_t rsrq, size_t rssi, Cell& cell) {
    cell.rsrp = r.s16(rsrp);
    cell.rsrpRx0 = r.s16(rsrp + 2);
    cell.rsrpRx1 = r.s16(rsrp + 4);
    cell.rsrq = AtLeast(r.s8(rsrq), kRsrqFloor);
    cell.rsrqRx0 = AtLeast(r.s8(rsrq + 1), kRsrqFloor);
    cell.rsrqRx1 = AtLeast(r.s8(rsrq + 2), kRsrqFloor);
    cell.rssi = AtLeast(r.s16(rssi), kRssiFloor);
    cell.rssiRx0 = AtLeast(r.s16(rssi + 2), kRssiFloor);
    cell.rssiRx1 = AtLeast(r.s16(rssi + 4), kRssiFloor);
}

// A version 1 ICD record; a null body clears the result flag (whatever the version).
bool RecordBody(BaseTranslator& t, uint16_t id, RecordReader& body) {
    return mdmi::IcdBody(t, TRAP_TYPE_ICD_RECORD, id, 1, mdmi::Nothing::ClearResult, body);
}

// Serving cell measurement record (0x7001).
namespace serving {
constexpr size_t kHeader = 0, kEarfcn = 4, kFirstEntry = 8, kEntrySize = 24;
// Entry offsets.
constexpr size_t kWord = 0, kRxAntennas = 3, kRsrp = 4, kRsrq = 10, kRssi = 14, kSinr = 20;
}  // namespace serving

// Neighbour cell measurement record (0x7002).
namespace neighbor {
constexpr size_t kHeader = 0, kEarfcn = 1, kCarrierCount = 4, kFirstCarrier = 8, kCarrierHeader = 4,
                 kEntrySize = 20;
// Entry offsets.
constexpr size_t kPci = 0, kRsrp = 4, kRsrq = 10, kRssi = 14;
constexpr long kMaxSubframe = 10, kMaxPci = 505, kMaxPriority = 8, kMaxEarfcn = 262144;
constexpr long kRsrpMin = -180, kRsrpMax = -30;
// A neighbour with this many faults is logged as an unexpected payload.
constexpr int kUnexpectedFaults = 3;
}  // namespace neighbor

// Cell timing records (0x7006, 0x7000).
namespace timing {
constexpr size_t kTimingAdvanceWord = 12;
constexpr size_t kFrameWord = 0, kDownlink = 4, kUplink = 20, kTimeOffset = 32, kTimeTracking = 40;
}  // namespace timing

// Counts and logs the faults of one neighbour; the neighbour is reported whatever they are.
void CheckNeighbor(const Meas_NeighborCell_t& cell, unsigned carriers, unsigned neighbors, unsigned x,
                   unsigned y) {
    int faults = 0;
    if (cell.subframeNumber >= neighbor::kMaxSubframe) {
        ++faults;
        MDM_LOGE("Invalid subFrameNumber=%d", static_cast<int>(cell.subframeNumber));
    }
    if (cell.physCellId >= neighbor::kMaxPci) {
        ++faults;
        MDM_LOGE("Invalid pci=%d", static_cast<int>(cell.physCellId));
    }
    if (cell.priority >= neighbor::kMaxPriority) {
        ++faults;
        MDM_LOGE("Invalid priority=%d", static_cast<int>(cell.priority));
    }
    if (cell.earfcn >= neighbor::kMaxEarfcn) {
        ++faults;
        MDM_LOGE("Invalid earfcn=%d", static_cast<int>(cell.earfcn));
    }
    const auto outOfRange = [](long rsrp) { return rsrp < neighbor::kRsrpMin || rsrp > neighbor::kRsrpMax; };
    if (outOfRange(cell.rsrp)) {
        ++faults;
        MDM_LOGE("Invalid rsrp=%d", static_cast<int>(cell.rsrp));
    }
    if (outOfRange(cell.rsrpRx0)) {
        ++faults;
        MDM_LOGE("Invalid rsrp0=%d", static_cast<int>(cell.rsrpRx0));
    }
    if (outOfRange(cell.rsrpRx1)) {
        ++faults;
        MDM_LOGE("Invalid rsrp1=%d", static_cast<int>(cell.rsrpRx1));
    }
    if (faults >= neighbor::kUnexpectedFaults)
        MDM_LOGE("Unexpected payload, recores#=%d, ncell#=%d, x=%d, y=%d", static_cast<int>(carriers),
                 static_cast<int>(neighbors), static_cast<int>(x), static_cast<int>(y));
}

// The last timing advance of a 0x7006 record and the last time tracking value of a 0x7000 record, kept
// for the life of the process.
long g_timingAdvance = 0;
long g_lastTimeTracking = 0;

// Local calendar time of a millisecond wall clock. False when the calendar conversion fails.
bool FillDateTime(Meas_DateTime_t& out, uint64_t milliseconds) {
    mdmi::CalendarTime local;
    if (!mdmi::LocalCalendarTime(milliseconds, local)) return false;
    mdmi::SetTimeStamp(out, local);
    return true;
}

// Wall clock in milliseconds of a modem tick: one tick is 64 microseconds, counted from the tick and
// wall clock of the message.
uint64_t TickToWallClock(uint32_t tick, uint32_t nowTick, uint64_t nowMilliseconds) {
    if (tick > nowTick) return nowMilliseconds + static_cast<uint32_t>((tick - nowTick) * 64u) / 1000u;
    return nowMilliseconds - static_cast<uint32_t>((nowTick - tick) * 64u) / 1000u;
}

}  // namespace

MDMI_TRANSLATOR(servingCellMeasurement) {
    RecordReader r;
    if (!RecordBody(*this, kServingCellMeasRecord, r)) return;
    const uint64_t h = r.u64(serving::kHeader);
    const long earfcn = r.u16(serving::kEarfcn);
    const unsigned count = static_cast<unsigned>(bits(h, 59, 63));
    if (!r.ok() || count == 0) {
        m_result = false;
        return;
    }
    AsnValue<ServingCellMeasurement_t> value(m_asnDescriptor);
    for (unsigned i = 0; i < count; ++i) {
        const size_t e = serving::kFirstEntry + i * serving::kEntrySize;
        auto* cell = AppendNew<Meas_ServingCell_t>(value->list);
        if (cell == nullptr) return;
        const uint32_t w = r.u32(e + serving::kWord);
        cell->systemFrameNumber = static_cast<long>(bits(w, 0, 9));
        cell->subframeNumber = static_cast<long>(bits(w, 10, 13));
        cell->physCellId = static_cast<long>(bits(h, 8, 16));
        ReadSignalLevels(r, e + serving::kRsrp, e + serving::kRsrq, e + serving::kRssi, *cell);
        cell->sinr = AtLeast(r.s8(e + serving::kSinr), kSinrFloor);
        cell->sinrRx0 = AtLeast(r.s8(e + serving::kSinr + 1), kSinrFloor);
        cell->sinrRx1 = AtLeast(r.s8(e + serving::kSinr + 2), kSinrFloor);
        cell->earfcn = earfcn;
        cell->txAntennaCount = static_cast<long>(bits(w, 15, 17));
        cell->isMeasValid = static_cast<BOOLEAN_t>(bits(w, 14, 14));
        cell->rxAntennaCount = static_cast<long>(bits(r.u8(e + serving::kRxAntennas), 0, 2));
        cell->carrierIndex = static_cast<long>(bits(h, 17, 19));
        // Fewer entries delivered than the header counts: no value.
        if (!r.ok()) {
            m_result = false;
            return;
        }
    }
    value.encodeInto(kpiObj);
}

MDMI_TRANSLATOR(neighborCellMeasurements) {
    RecordReader r;
    if (!RecordBody(*this, kNeighborCellMeasRecord, r)) return;
    const uint64_t h = r.u64(neighbor::kHeader);
    const long earfcn = r.u16(neighbor::kEarfcn);
    const unsigned carriers = static_cast<unsigned>(bits(r.u8(neighbor::kCarrierCount), 0, 4));
    if (!r.ok()) {
        m_result = false;
        return;
    }
    AsnValue<NeighborCellMeasurements_t> value(m_asnDescriptor);
    size_t offset = neighbor::kFirstCarrier;
    for (unsigned x = 0; x < carriers; ++x) {
        // The carrier list belongs to the value from the start, so a failure below releases it with it.
        auto* carrier = AppendNew<Meas_NeighborCarrier_t>(value->list);
        if (carrier == nullptr) return;
        const uint32_t g = r.u32(offset);
        const unsigned count = static_cast<unsigned>(bits(g, 0, 2));
        for (unsigned y = 0; y < count; ++y) {
            const size_t e = offset + neighbor::kCarrierHeader + y * neighbor::kEntrySize;
            auto* cell = AppendNew<Meas_NeighborCell_t>(carrier->list);
            if (cell == nullptr) return;
            cell->systemFrameNumber = static_cast<long>(bits(g, 3, 12));
            cell->subframeNumber = static_cast<long>(bits(g, 13, 16));
            cell->physCellId = static_cast<long>(bits(r.u32(e + neighbor::kPci), 0, 8));
            ReadSignalLevels(r, e + neighbor::kRsrp, e + neighbor::kRsrq, e + neighbor::kRssi, *cell);
            cell->earfcn = earfcn;
            cell->priority = static_cast<long>(bits(g, 23, 25));
            cell->carrierIndex = static_cast<long>(bits(h, 24, 25));
            // A carrier record cut short: no value.
            if (!r.ok()) {
                m_result = false;
                return;
            }
            CheckNeighbor(*cell, carriers, count, x, y);
        }
        if (!r.ok()) {
            m_result = false;
            return;
        }
        offset += neighbor::kCarrierHeader + count * neighbor::kEntrySize;
    }
    value.encodeInto(kpiObj);
}

MDMI_TRANSLATOR(lteCellTiming) {
    if (CheckICD(TRAP_TYPE_ICD_RECORD, kTimingAdvanceRecord) & 1) {
        const uint8_t* p = GetICDMsgPtr();
        if (p == nullptr) {
            m_result = false;
            return;
        }
        if (GetICDVersion() == 1) {
            // Keeps the timing advance for the next cell timing record; this record has no value.
            RecordReader r(p, GetICDMsgLength());
            const uint32_t word = r.u32(timing::kTimingAdvanceWord);
            m_result = false;
            // A record cut before the word keeps the last timing advance; the cell timing check still follows.
            if (r.ok()) g_timingAdvance = static_cast<long>(bits(word, 20, 30));
        }
    }
    RecordReader r;
    if (!RecordBody(*this, kCellTimingRecord, r)) return;
    const uint32_t frame = r.u32(timing::kFrameWord);
    const long downlink = r.u32(timing::kDownlink);
    const long uplink = r.u32(timing::kUplink);
    const long timeOffset = r.s16(timing::kTimeOffset);
    const long timeTracking = r.s16(timing::kTimeTracking);
    if (!r.ok()) {
        m_result = false;
        return;
    }
    AsnValue<LteCellTiming_t> value(m_asnDescriptor);
    value->systemFrameNumber = static_cast<long>(bits(frame, 8, 17));
    value->subframeNumber = static_cast<long>(bits(frame, 18, 21));
    value->downlinkTiming = downlink;
    value->uplinkTiming = uplink;
    value->timingAdvance = g_timingAdvance;
    auto* offsets = AppendNew<Meas_CellTimingOffset_t>(value->timingOffsets.list);
    if (offsets == nullptr) return;
    offsets->timeOffset = timeOffset;
    offsets->timeTracking = timeTracking;
    offsets->timeTrackingChange = timeTracking - g_lastTimeTracking;
    g_lastTimeTracking = timeTracking;
    value.encodeInto(kpiObj);
}

// The RAT in use; values beyond the last RAT the type names yield nothing.
MDMI_VALUE(ratEvent, RatInfo_t, mdmi::form::Em("MSG_ID_EM_L4C_MDMI_RAT_INFO_IND"),
           [](mdmi::form::EmReader& em, RatInfo_t& v) {
               const uint32_t rat = em.u32("mdmi_rat_info");
               if (rat > RatInfo_nr) return false;
               v = static_cast<long>(rat);
               return true;
           })

MDMI_TRANSLATOR(plmnSearchEvent) {
    if (!(CheckEmMsg("MSG_ID_EM_NWSEL_PLMN_LIST_CNF_INFO_IND") & 1)) return;
    EmFieldReader em(*this);
    const int32_t count = em.i32("num_available_plmns");
    const uint32_t nowTick = em.u32("curr_sys_tick");
    const uint64_t nowMs = (static_cast<uint64_t>(em.u32("curr_wall_clock.ms_msb_utc_counter")) << 32) |
                           em.u32("curr_wall_clock.ms_lsb_utc_counter");
    if (!em.ok() || count <= 0) {
        m_result = false;
        return;
    }
    AsnValue<PlmnSearch_t> value(m_asnDescriptor);
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
        auto* plmn = AppendNew<Meas_PlmnSearchResult_t>(value->list);
        if (plmn == nullptr) return;
        plmn->plmnStatus = static_cast<long>(bits(em.u32("info[%zu].plmn_details", i), 3, 4)) + 1;
        const uint32_t b0 = em.u32("info[%zu].plmn_id[0]", i);
        const uint32_t b1 = em.u32("info[%zu].plmn_id[1]", i);
        const uint32_t b2 = em.u32("info[%zu].plmn_id[2]", i);
        plmn->band = em.i32("info_freq[%zu].band_ind", i);
        plmn->dlArfcn = em.i32("info_freq[%zu].dl_arfcn", i);
        plmn->ulArfcn = em.i32("info_freq[%zu].ul_arfcn", i);
        const uint32_t scanStart = em.u32("info_freq[%zu].time_scan_start", i);
        const uint32_t scanEnd = em.u32("info_freq[%zu].time_scan_end", i);
        // The message carries fewer PLMNs than it counts: no value.
        if (!em.ok()) {
            m_result = false;
            return;
        }
        if (!mdmi::AppendBcdPlmn(plmn->plmnIdentity, b0, b1, b2)) return;
        if (!FillDateTime(plmn->scanStartTime, TickToWallClock(scanStart, nowTick, nowMs)) ||
            !FillDateTime(plmn->scanEndTime, TickToWallClock(scanEnd, nowTick, nowMs)))
            return;
    }
    value.encodeInto(kpiObj);
}
