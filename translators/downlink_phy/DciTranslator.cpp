// DCI information reports (record 0x700A): entry count w[8-12], entries of 28 bytes from offset 4, each
// with u32 a at +0, two grant descriptors u64 d1 at +4 and d2 at +12 (valid when their bit 0 is set, MCS
// index at d[1-5]), u32 u at +20 (valid when u[0] is set) and u32 k at +24 (valid when k[0] is set).
#include "DciInformationReports.h"
#include "DlPhy-DciEntry.h"
#include "DlPhy-DciGrant.h"
#include "DlPhy-DciPowerControl.h"
#include "translators/common/EntryList.h"
#include "translators/common/TranslatorForm.h"
#include "translators/downlink_phy/DlPhyLayout.h"

namespace {

using namespace mdmi::form;
using mdmi::AppendNew;
using mdmi::AsnValue;

constexpr size_t kFirstEntry = 4;
constexpr size_t kEntrySize = 28;
constexpr Source A = U32(0);
constexpr Source D1 = U64(4);
constexpr Source D2 = U64(12);
constexpr Source Ul = U32(20);
constexpr Source K = U32(24);

// "1 a[14-15] of the last entry"
constexpr Row<DciInformationReports_t> kLastEntry[] = {
    {&DciInformationReports_t::duplexMode, Bits(A, 14, 15)},
};

// "1, 2 a[0-9], a[10-13]; 3 a[16]"
constexpr Row<DlPhy_DciEntry_t> kEntry[] = {
    {&DlPhy_DciEntry_t::systemFrameNumber, Bits(A, 0, 9)},
    {&DlPhy_DciEntry_t::subframeNumber, Bits(A, 10, 13)},
    {&DlPhy_DciEntry_t::dciPresent, Bit(A, 16)},
};

// The power control command when k[0] is set: "a[17-19], k[1-4], k[5-6], k[7-8]"
constexpr Row<DlPhy_DciPowerControl_t> kPowerControl[] = {
    {&DlPhy_DciPowerControl_t::dciFormat, Bits(A, 17, 19)},
    {&DlPhy_DciPowerControl_t::tpcIndex, Bits(K, 1, 4)},
    {&DlPhy_DciPowerControl_t::tpcCommand, Bits(K, 5, 6)},
    {&DlPhy_DciPowerControl_t::tpcRntiType, Bits(K, 7, 8)},
};

// Transport block size index of MCS index m; the modulation pair d[22-23] = 3 selects the 256QAM table.
constexpr long TransportBlockSizeIndex(uint64_t m, uint64_t pair) {
    const long i = static_cast<long>(m);
    if (pair == 3) return i <= 4 ? 2 * i : i <= 9 ? i + 5 : i <= 19 ? i + 6 : i <= 24 ? i + 7 : 31;
    return i <= 10 ? i : i <= 20 ? i - 1 : i <= 28 ? i - 2 : 31;
}

// A grant from descriptor d, in the order the grant carries its members.
void SetGrant(uint64_t d, DlPhy_DciGrant_t& g) {
    g.mcsIndex = static_cast<long>(bits(d, 1, 5));
    g.redundancyVersion = static_cast<long>(bits(d, 6, 7));
    g.resourceBlockStart = static_cast<long>(bits(d, 8, 14));
    g.numberOfResourceBlocks = static_cast<long>(bits(d, 15, 21));
    g.transportBlockSizeIndex = TransportBlockSizeIndex(bits(d, 1, 5), bits(d, 22, 23));
    g.modulationOrder = static_cast<long>(bits(d, 22, 23));
    g.newDataIndicator = static_cast<long>(bits(d, 50, 50));
    g.hoppingFlag = static_cast<long>(bits(d, 24, 24));
    g.tpcCommand = static_cast<long>(bits(d, 25, 26));
    g.cyclicShift = static_cast<long>(bits(d, 27, 29));
    g.cqiRequest = static_cast<long>(bits(d, 32, 34));
    g.harqId = static_cast<long>(bits(d, 30, 31));
}

bool FillEntry(Reader& entry, DlPhy_DciEntry_t& e) {
    if (!FillRows(entry, e, kEntry)) return false;
    // The downlink grant from d1 when it is valid, else from d2 when that is; d2 is read only then.
    const uint64_t d1 = entry.u64(D1.offset);
    const uint64_t d = bits(d1, 0, 0) ? d1 : entry.u64(D2.offset);
    if (bits(d, 0, 0)) {
        e.dlGrant.present = DlPhy_DciEntry__dlGrant_PR_grant;
        SetGrant(d, e.dlGrant.choice.grant);
    } else {
        e.dlGrant.present = DlPhy_DciEntry__dlGrant_PR_notPresent;
    }
    const uint32_t u = entry.u32(Ul.offset);
    if (bits(u, 0, 0)) {
        e.ulGrant.present = DlPhy_DciEntry__ulGrant_PR_newDataIndicator;
        e.ulGrant.choice.newDataIndicator = static_cast<long>(bits(u, 1, 1));
    } else {
        e.ulGrant.present = DlPhy_DciEntry__ulGrant_PR_notPresent;
    }
    if (!bits(entry.u32(K.offset), 0, 0)) return entry.ok();
    auto* command = AppendNew<DlPhy_DciPowerControl_t>(e.powerControl.list);
    return command == nullptr ? entry.fail() : FillRows(entry, *command, kPowerControl);
}

}  // namespace

MDMI_VALUE(dciInformationReports, DciInformationReports_t, Record(dlphy::kDciRecord),
           [](Reader& r, DciInformationReports_t& v) {
               const uint64_t count = bits(r.u32(0), 8, 12);
               return count != 0 && FillEntries(r, v.entries.list, kFirstEntry, kEntrySize, count,
                                                [&v](Reader& entry, auto& e) {
                                                    return FillRows(entry, v, kLastEntry) && FillEntry(entry, e);
                                                });
           })
