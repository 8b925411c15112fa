// LTE MAC records: throughput per direction, random access timing, the uplink transmission statistics
// and the downlink and uplink transport blocks (version 1; a null body clears the result flag unless a
// translator says otherwise).
#include "Delay.h"
#include "MacDlTransportBlock.h"
#include "MacUlTransportBlock.h"
#include "MacUlTxStatistics.h"
#include "ThroughputObject.h"
#include "UlRACHAccessDelayValue.h"
#include "translators/common/Layer2List.h"
#include "translators/common/TimeStamp.h"
#include "translators/common/TranslatorForm.h"

namespace {
using namespace mdmi::form;

constexpr uint16_t kThroughputDl = 0x7080, kThroughputUl = 0x7081, kRachTiming = 0x7082;
constexpr uint16_t kUlTransmission = 0x7085;

// PDU bytes copied per transport block entry, at most.
constexpr size_t kMaxPdu = 32;

// "1 e[0-9]; 2 e[10-13]; 3 e[14-17]; 4 e[18-21]; 5 the u16 at +12; 6 the u32 at +4; 7 PDU bytes from +16,
// min(bits 26-31 of the u32 at +12, 32); 8 the u32 at +8", e the first u32 of the entry.
using DlEntry = Mac_DlTransportBlockEntry_t;
constexpr Row<DlEntry> kDlEntry[] = {
    {&DlEntry::systemFrameNumber, Bits(W, 0, 9)},
    {&DlEntry::subframeNumber, Bits(W, 10, 13)},
    {&DlEntry::harqId, Bits(W, 14, 17)},
    {&DlEntry::rntiType, Bits(W, 18, 21)},
    {&DlEntry::transportBlockSize, U16(12)},
    {&DlEntry::rnti, U32(4)},
    {&DlEntry::macPdu, Octets(16, Bits(U32(12), 26, 31), kMaxPdu)},
    {&DlEntry::padding, U32(8)},
};

// "1 e[0-9]; 2 e[10-13]; 3 e[14-17]; 4 the u16 at +4; 5 e[18-20]; 6 the u16 at +6; 7 the u16 at +8; 8 PDU
// bytes from +12, min(bits 26-31 of the u32 at +8, 32); 9 e[24-25]; 10 e[21-23]", e the first u64.
using UlEntry = Mac_UlTransportBlockEntry_t;
constexpr Row<UlEntry> kUlEntry[] = {
    {&UlEntry::systemFrameNumber, Bits(H, 0, 9)},
    {&UlEntry::subframeNumber, Bits(H, 10, 13)},
    {&UlEntry::harqId, Bits(H, 14, 17)},
    {&UlEntry::rnti, U16(4)},
    {&UlEntry::grantType, Bits(H, 18, 20)},
    {&UlEntry::bufferStatus, U16(6)},
    {&UlEntry::transportBlockSize, U16(8)},
    {&UlEntry::macPdu, Octets(12, Bits(U32(8), 26, 31), kMaxPdu)},
    {&UlEntry::bsrEvent, Bits(H, 24, 25)},
    {&UlEntry::bsrTrigger, Bits(H, 21, 23)},
};

// The throughput of the u32 at 4 (divided by 1000), stamped with the UTC time of translation.
bool FillThroughput(Reader& r, ThroughputObject_t& v) {
    mdmi::CalendarTime now;
    if (!mdmi::UtcNow(now)) return false;
    mdmi::SetTimeStamp(v.timestamp, now);
    v.throughput = r.u32(4) / 1000;
    return true;
}

}  // namespace

MDMI_VALUE(macThroughputDL, ThroughputObject_t, Record(kThroughputDl, Skip), FillThroughput)
MDMI_VALUE(macThroughputUL, ThroughputObject_t, Record(kThroughputUl, Skip), FillThroughput)

// "1 frame number; 2 0; 3 the u32 at 4", filled for version 1 only but reported for every version:
// another version gives a report of zeros.
MDMI_VALUE(rachLatency, Delay_t, Record(kRachTiming).anyVersion(), [](Reader& r, Delay_t& v) {
    if (r.version() != 1) return true;
    v.systemFrameNumber = r.frameNumber();
    v.rachLatency = r.u32(4);
    return true;
})

MDMI_ICD_MEMBERS(ulRACHAccessDelayValue, UlRACHAccessDelayValue_t, Record(kRachTiming),
                 {&UlRACHAccessDelayValue_t::systemFrameNumber, FrameNumber()},
                 {&UlRACHAccessDelayValue_t::subframeNumber, Constant(0)},
                 {&UlRACHAccessDelayValue_t::accessDelay, U32(8)})

MDMI_ICD_MEMBERS(macUlTxStatistics, MacUlTxStatistics_t, Record(kUlTransmission),
                 {&MacUlTxStatistics_t::newTransmissions, U32(4)},
                 {&MacUlTxStatistics_t::retransmissions, U32(8)},
                 {&MacUlTxStatistics_t::harqFailures, U32(12)},
                 {&MacUlTxStatistics_t::paddingBytes, U32(16)},
                 {&MacUlTxStatistics_t::grantedBytes, U32(20)},
                 {&MacUlTxStatistics_t::usedBytes, U32(24)})

// Without entries the downlink list is reported empty.
MDMI_VALUE(macDlTransportBlock, MacDlTransportBlock_t, Record(mdmi::layer2::kMacDownlinkRecord),
           [](Reader& r, MacDlTransportBlock_t& v) {
               const mdmi::Layer2Header h = mdmi::ReadLayer2Header(r);
               return FillLayer2List(r, v.list, mdmi::layer2::kMacDownlinkEntry, h.entries, kDlEntry);
           })

// Without entries the uplink list is nothing.
MDMI_VALUE(macUlTransportBlock, MacUlTransportBlock_t, Record(mdmi::layer2::kMacUplinkRecord),
           [](Reader& r, MacUlTransportBlock_t& v) {
               const mdmi::Layer2Header h = mdmi::ReadLayer2Header(r);
               return h.entries != 0 && FillLayer2List(r, v.list, mdmi::layer2::kMacUplinkEntry, h.entries, kUlEntry);
           })
