// The MAC translators that keep state between inputs: the uplink grant summed over a window of five
// records, the random access reason report completed by the next record, and the random access
// configuration that waits for the next configuration event. The state is process-wide, zero at load and
// unguarded: the host serialises translations.
#include "MacRachAttemptReason.h"
#include "MacRachConfiguration.h"
#include "MacUlGrant.h"
#include "translators/common/TranslatorForm.h"

namespace {
using namespace mdmi::form;

constexpr uint16_t kUlTransmission = 0x7085;
constexpr uint16_t kRachReasonEvent = 0x7582, kRachReasonRecord = 0x7006;
constexpr uint16_t kRachConfigRecord = 0x7018, kRachConfigEvent = 0x7585;

// The grant window sums the values at 20 (granted) and 24 (used) of the last records 0x7085 of version
// 1; the fifth reports the sums and starts a new window.
struct GrantWindow {
    uint32_t records;
    uint64_t granted, used;
};
constexpr uint32_t kGrantWindowRecords = 5;
GrantWindow g_grantWindow;

// The reason report: each event 0x7582 rewrites it whole but member 4, which each record 0x7006 sets
// before reporting it; until the next event every record re-reports the last event's members.
MacRachAttemptReason_t g_rachReason;

// The cell's RACH configuration from the last record 0x7018, pending until the next event 0x7585 reports
// it: c[19-27], c[18], c[11-17] and c[10] of its u32 at 8.
struct PendingRachConfiguration {
    long prachConfigIndex, highSpeedFlag, zeroCorrelationZoneConfig, prachFrequencyOffsetFlag;
    bool pending;
};
PendingRachConfiguration g_rachConfiguration;

// "1 w[28-30] + 1; 2 the u32 at 8 read big-endian; 3 w[31]; 5 w[24-27]; 6 the u16 at 4; 7 bit 0 of the u32
// at 12; 8 the u16 at 1"; member 4 is the record's.
bool ReadRachReason(Reader& r, MacRachAttemptReason_t& v) {
    const uint32_t w = r.u32(0);
    const uint8_t* identity = r.bytes(8, 4);
    if (identity == nullptr) return false;
    v.rachReason = static_cast<long>(bits(w, 28, 30)) + 1;
    v.ueIdentity = static_cast<long>(uint32_t{identity[0]} << 24 | uint32_t{identity[1]} << 16 |
                                     uint32_t{identity[2]} << 8 | identity[3]);
    v.contentionBased = bits(w, 31, 31) != 0;
    v.preambleGroup = static_cast<long>(bits(w, 24, 27));
    v.targetCRnti = r.u16(4);
    v.dedicatedPreamble = static_cast<long>(bits(r.u32(12), 0, 0));
    v.rachProcedureId = r.u16(1);
    return r.ok();
}

// The event's members of the RACH configuration, by version: member 1 is byte 1 in version 1 and the
// signed byte at 4 in version 2, member 9 byte 4 and byte 1.
bool FillRachConfiguration(Reader& r, MacRachConfiguration_t& v) {
    if (!g_rachConfiguration.pending) return false;
    const bool v2 = r.version() == 2;
    const uint32_t x = r.u32(8);
    const uint64_t h = r.u64(0);
    v.preambleInitialPower = v2 ? r.s8(4) : r.u8(1);
    v.powerRampingStep = r.u8(2);
    v.numberOfRaPreamblesGroupA = static_cast<long>(bits(x, 0, 5));
    v.numberOfRaPreambles = static_cast<long>(bits(x, 6, 11) + bits(x, 0, 5));
    v.preambleTransMax = r.u8(3);
    v.raResponseWindowSize = static_cast<long>(bits(r.u16(6), 0, 6));
    v.contentionResolutionTimer = static_cast<long>(bits(x, 12, 17));
    v.messageSizeGroupA = static_cast<long>(bits(h, 55, 59));
    v.maxHarqMsg3Tx = v2 ? r.u8(1) : r.u8(4);
    v.deltaPreambleMsg3 = r.u8(5);
    v.prachConfigIndex = g_rachConfiguration.prachConfigIndex;
    v.highSpeedFlag = g_rachConfiguration.highSpeedFlag;
    v.zeroCorrelationZoneConfig = g_rachConfiguration.zeroCorrelationZoneConfig;
    v.prachFrequencyOffsetFlag = g_rachConfiguration.prachFrequencyOffsetFlag;
    v.messagePowerOffsetGroupB = static_cast<long>(bits(h, 60, 63));
    v.preambleFormat = static_cast<long>(bits(x, 18, 21));
    // An event cut short leaves the configuration waiting.
    if (!r.ok()) return false;
    g_rachConfiguration.pending = false;
    return true;
}

}  // namespace

// Records of other versions, without a body or cut short do not count.
MDMI_VALUE(macUlGrant, MacUlGrant_t, Record(kUlTransmission), [](Reader& r, MacUlGrant_t& v) {
    const uint32_t granted = r.u32(20), used = r.u32(24);
    if (!r.ok()) return false;
    GrantWindow& window = g_grantWindow;
    window.granted += granted;
    window.used += used;
    if (++window.records != kGrantWindowRecords) return false;
    v.systemFrameNumber = r.frameNumber();
    v.grantedBytes = static_cast<long>(window.granted);
    v.unusedBytes = static_cast<long>(window.granted - window.used);
    window = GrantWindow{};
    return true;
})

// The event only rewrites the report (a version 1 event whole; one cut short, or of another version, not
// at all); the record reports it.
MDMI_CHAIN(macRachAttemptReason, MacRachAttemptReason_t, ClearResult,
           On(Event(kRachReasonEvent).anyVersion(),
              [](Reader& r, MacRachAttemptReason_t&) {
                  MacRachAttemptReason_t event{};
                  if (r.version() == 1 && ReadRachReason(r, event)) g_rachReason = event;
                  return false;
              }),
           On(Record(kRachReasonRecord), [](Reader& r, MacRachAttemptReason_t& v) {
               const uint32_t x = r.u32(4);
               if (!r.ok()) return false;
               g_rachReason.preambleIndexMask = static_cast<long>(bits(x, 1, 10));
               v = g_rachReason;
               return true;
           }))

// The record only caches its values; the next event of version 1 or 2 reports them once.
MDMI_CHAIN(macRachConfigurationEvent, MacRachConfiguration_t, ClearResult,
           On(Record(kRachConfigRecord),
              [](Reader& r, MacRachConfiguration_t&) {
                  const uint32_t c = r.u32(8);
                  if (!r.ok()) return false;
                  g_rachConfiguration = {static_cast<long>(bits(c, 19, 27)), static_cast<long>(bits(c, 18, 18)),
                                         static_cast<long>(bits(c, 11, 17)), static_cast<long>(bits(c, 10, 10)),
                                         true};
                  return false;
              }),
           On(Event(kRachConfigEvent), FillRachConfiguration),
           On(Event(kRachConfigEvent).ofVersion(2), FillRachConfiguration))
