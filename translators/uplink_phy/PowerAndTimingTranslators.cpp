// Uplink power and timing: the transmit power back-off of the last PUCCH (0x7012) or PUSCH (0x7015) power
// control entry, the power headroom (event 0x7500), the timing advance (event 0x7588) and the MCS of the
// last valid uplink grant of the DCI record 0x700A. Version 1; a null body clears the result flag.
#include "Headroom.h"
#include "MCS.h"
#include "TimingAdvance.h"
#include "TxPowerBackoff.h"
#include "base/MonitorLogRule.h"
#include "translators/common/RefusedInput.h"
#include "translators/uplink_phy/PucchEntries.h"

namespace {
using namespace mdmi::form;
using namespace uplink_phy;

// A back-off under 128 is 0 after the shift: not reported, and the base is not told.
constexpr uint32_t kBackOffShift = 7;

bool ReportBackOff(Reader& r, uint32_t backOff, TxPowerBackoff_t& v) {
    if (backOff >> kBackOffShift == 0) return Refuse(r);
    v.backoff = backOff >> kBackOffShift;
    return true;
}

// The u16 at +4 of the last PUCCH entry, 0 without entries.
bool PucchBackOff(Reader& r, TxPowerBackoff_t& v) {
    const size_t count = bits(r.u32(0), 27, 31);
    if (!r.ok()) return false;
    uint32_t backOff = 0;
    if (count != 0) {
        size_t last = 0;
        if (!WalkPucchEntries(r, count, [&](const PucchEntry& e) {
                last = e.offset;
                return true;
            }))
            return false;
        backOff = r.u16(last + 4);
        if (!r.ok()) return false;
    }
    MDM_LOGE("txPowerBackOffEvent pucch_powerbackoff = %u", backOff);
    MDM_LOGE("txPowerBackOffEvent pucch_powerbackoff after shift = %u", backOff >> kBackOffShift);
    return ReportBackOff(r, backOff, v);
}

// Bits 46-61 of the u64 starting the last 12-byte PUSCH entry, 0 without entries.
constexpr size_t kPuschPowerEntrySize = 12;
bool PuschBackOff(Reader& r, TxPowerBackoff_t& v) {
    const size_t count = bits(r.u32(0), 27, 31);
    if (!r.ok()) return false;
    uint32_t backOff = 0;
    if (count != 0) {
        backOff = static_cast<uint32_t>(bits(r.u64(kFirstEntry + (count - 1) * kPuschPowerEntrySize), 46, 61));
        if (!r.ok()) return false;
        MDM_LOGE("txPowerBackOffEvent pusch_powerbackoff[%d] = %u", static_cast<int>(count - 1), backOff);
    }
    MDM_LOGE("txPowerBackOffEvent pusch_powerbackoff after shift = %u", backOff >> kBackOffShift);
    return ReportBackOff(r, backOff, v);
}

// DCI record 0x700A: count w[8-12]; 28-byte entries from offset 4, each with two grant descriptors, the
// u64 d1 at +4 and d2 at +12: bit 0 says the grant is valid, bits 1-5 hold its MCS.
constexpr size_t kDciEntrySize = 28, kGrant1 = 4, kGrant2 = 12;

// The MCS of the last entry with a valid grant (d1 before d2); 0 (no valid grant, or MCS 0) is not
// reported and the base is not told.
bool LastGrantMcs(Reader& r, MCS_t& v) {
    const size_t count = bits(r.u32(0), 8, 12);
    long mcs = 0;
    for (size_t i = 0; i < count && r.ok(); ++i) {
        const size_t entry = kFirstEntry + i * kDciEntrySize;
        const uint64_t d1 = r.u64(entry + kGrant1);
        if (bits(d1, 0, 0) != 0) {
            mcs = static_cast<long>(bits(d1, 1, 5));
            continue;
        }
        const uint64_t d2 = r.u64(entry + kGrant2);
        if (bits(d2, 0, 0) != 0) mcs = static_cast<long>(bits(d2, 1, 5));
    }
    if (!r.ok()) return false;
    if (mcs == 0) return Refuse(r);
    v.mcsIndex = mcs;
    return true;
}

}  // namespace

// Each record is handled on its own: a PUCCH record, else a PUSCH record.
MDMI_CHAIN(txPowerBackOffEvent, TxPowerBackoff_t, ClearResult,
           On(Record(kPucchPowerRecord), PucchBackOff),
           On(Record(kPuschPowerRecord), PuschBackOff))

// "1 bits 0-9 and 2 bits 10-13 of the u16 at 2 (frame and subframe); 3 s8 at 1 (the headroom)".
MDMI_ICD_MEMBERS(txPowerHeadroomEvent, Headroom_t, Event(kHeadroomEvent),
                 {&Headroom_t::systemFrameNumber, Bits(U16(2), 0, 9)},
                 {&Headroom_t::subframeNumber, Bits(U16(2), 10, 13)},
                 {&Headroom_t::headroom, S8(1)})

// "1 bits 0-9 of the u32 at 4; 2 h[28-31]; 3 h[22-27]".
MDMI_ICD_MEMBERS(timingAdvanceEvent, TimingAdvance_t, Event(kTimingAdvanceEvent),
                 {&TimingAdvance_t::systemFrameNumber, Bits(U32(4), 0, 9)},
                 {&TimingAdvance_t::subframeNumber, Bits(H, 28, 31)},
                 {&TimingAdvance_t::timingAdvance, Bits(H, 22, 27)})

MDMI_VALUE(ulGrantMcsIndex, MCS_t, Record(kDciRecord), LastGrantMcs)
