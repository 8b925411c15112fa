// Radio link monitoring (ICD event 0x7502, versions 1 and 2) and paging DRX (ICD event 0x7501).
#include "DlPhy-RadioLinkMonitoringEntry.h"
#include "PagingDRX.h"
#include "RadioLinkMonitoring.h"
#include "translators/common/TranslatorForm.h"
#include "translators/downlink_phy/DlPhyLayout.h"

namespace {

using namespace mdmi::form;
using mdmi::AppendNew;
using mdmi::AsnValue;

// Version 1: "1 frame; 2 subframe; 3 0; 4 0; 5 w[22-23]".
constexpr Row<DlPhy_RadioLinkMonitoringEntry_t> kRadioLinkV1[] = {
    {&DlPhy_RadioLinkMonitoringEntry_t::systemFrameNumber, dlphy::kHeaderFrame},
    {&DlPhy_RadioLinkMonitoringEntry_t::subframeNumber, dlphy::kHeaderSubframe},
    {&DlPhy_RadioLinkMonitoringEntry_t::syncState, Bits(W, 22, 23)},
};
// Version 2: "3 byte 4; 4 byte 3; 5 1 if w[22-23] is 1, else 0".
constexpr Row<DlPhy_RadioLinkMonitoringEntry_t> kRadioLinkV2[] = {
    {&DlPhy_RadioLinkMonitoringEntry_t::systemFrameNumber, dlphy::kHeaderFrame},
    {&DlPhy_RadioLinkMonitoringEntry_t::subframeNumber, dlphy::kHeaderSubframe},
    {&DlPhy_RadioLinkMonitoringEntry_t::outOfSyncCount, U8(4)},
    {&DlPhy_RadioLinkMonitoringEntry_t::inSyncCount, U8(3)},
};

// "1 u16 at 4; 2 h[22-30]; 5 v[0-9]; 6 v[10-19]; 7 v[20-23]" (v: the u32 at 8); 3 and 4 in code.
constexpr Source V = U32(8);
constexpr Row<PagingDRX_t> kPaging[] = {
    {&PagingDRX_t::pagingCycle, U16(4)},
    {&PagingDRX_t::drxCycle, Bits(H, 22, 30)},
    {&PagingDRX_t::pagingFrameStart, Bits(V, 0, 9)},
    {&PagingDRX_t::pagingFrameOffset, Bits(V, 10, 19)},
    {&PagingDRX_t::ueIdIndex, Bits(V, 20, 23)},
};

}  // namespace

// A list of one element; a null body clears the result flag, but an element that cannot be allocated is
// told with SkipTranslate().
MDMI_TRANSLATOR(radioLinkMonitoring) {
    using namespace mdmi::form;
    const Input input = Event(dlphy::kRadioLinkEvent).anyVersion();
    const uint8_t* data = nullptr;
    size_t length = 0;
    switch (Select(*this, input, data, length)) {
        case Selected::NotMine: return;
        case Selected::Nothing: ReportNothing(*this, input.via); return;
        case Selected::Body: break;
    }
    const int version = GetICDVersion();
    if (version != 1 && version != 2) return;
    bool failed = false;
    Reader r(*this, data, length, &failed, version);
    AsnValue<RadioLinkMonitoring_t> value(asnDescriptor());
    auto* e = AppendNew<DlPhy_RadioLinkMonitoringEntry_t>(value->list);
    if (e == nullptr) {
        SkipTranslate();
        return;
    }
    const bool filled = version == 1 ? FillRows(r, *e, kRadioLinkV1)
                                     : FillRows(r, *e, kRadioLinkV2) && Read(r, Bits(W, 22, 23), e->syncState);
    if (version == 2) e->syncState = e->syncState == 1 ? 1 : 0;
    if (!filled || !r.ok()) {
        ReportNothing(*this, input.via);
        return;
    }
    value.encodeInto(kpiObj);
}

// "3 h[48-51] when it is at most 3, else 0; 4 h[52-59] when h[55-59] is 0, else 0"
MDMI_VALUE(pagingDRXEvent, PagingDRX_t, Event(dlphy::kPagingDrxEvent), [](Reader& r, PagingDRX_t& v) {
    const uint64_t h = r.u64(0);
    const uint64_t nB = bits(h, 48, 51);
    v.nB = nB <= 3 ? static_cast<long>(nB) : 0;
    v.pagingOccasion = bits(h, 55, 59) == 0 ? static_cast<long>(bits(h, 52, 59)) : 0;
    return FillRows(r, v, kPaging);
})
