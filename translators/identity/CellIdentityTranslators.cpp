// The LTE serving cell identity values: eight KPIs from one ICD record, 0x7100 version 1.
#include "BandIndicator.h"
#include "Bandwidth.h"
#include "CellId.h"
#include "Earfcn.h"
#include "MCC-MNC.h"
#include "TrackingAreaCode.h"
#include "translators/common/DigitList.h"
#include "translators/common/TranslatorForm.h"

namespace {

using namespace mdmi::form;

// The serving cell record. Byte 1 must be 0 for any of the eight values; a null body, that byte or a
// field at its not-available value yields nothing, through SkipTranslate() for the integer values and the
// cleared result flag for the bandwidths and the MCC/MNC.
constexpr Input kServingCell = Record(0x7100, Skip);
constexpr Input kServingCellFlagged = Record(0x7100, ClearResult);

namespace cell {
constexpr size_t kMustBeZero = 1, kBand = 2, kMcc = 8, kMnc = 10, kMncDigits = 12, kDlBandwidth = 13,
                 kUlBandwidth = 14, kTrackingArea = 18, kDlEarfcn = 20, kUlEarfcn = 24, kCellIdentity = 28;
constexpr long kNoBand = 0xFFFF, kNoEarfcn = 0xFFFFFFFF, kNoCell = 0xFFFFFFFF, kNoCode = 0xFFFF;
}  // namespace cell

// The bandwidth of a bandwidth code (255: not available); codes without a bandwidth of their own are the
// narrowest.
bool BandwidthOfCode(Reader& r, size_t codeOffset, Bandwidth_t& v) {
    const uint8_t code = r.u8(codeOffset);
    if (code == 255 || r.u8(cell::kMustBeZero) != 0) return false;
    switch (code) {
        case 30: v = Bandwidth_bw3MHz; break;
        case 50: v = Bandwidth_bw5MHz; break;
        case 100: v = Bandwidth_bw10MHz; break;
        case 150: v = Bandwidth_bw15MHz; break;
        case 200: v = Bandwidth_bw20MHz; break;
        default: v = Bandwidth_bw1dot4MHz; break;
    }
    return true;
}

}  // namespace

MDMI_ICD_INTEGER(bandIndicatorValue, BandIndicator_t, kServingCell, U16(cell::kBand),
                 NothingUnless(U8(cell::kMustBeZero), 0), NothingWhen(U16(cell::kBand), cell::kNoBand))
MDMI_ICD_INTEGER(cellIdValue, CellId_t, kServingCell, U32(cell::kCellIdentity),
                 NothingUnless(U8(cell::kMustBeZero), 0), NothingWhen(U32(cell::kCellIdentity), cell::kNoCell))
MDMI_ICD_INTEGER(dlFrequencyValue, Earfcn_t, kServingCell, U32(cell::kDlEarfcn),
                 NothingUnless(U8(cell::kMustBeZero), 0), NothingWhen(U32(cell::kDlEarfcn), cell::kNoEarfcn))
MDMI_ICD_INTEGER(ulFrequencyValue, Earfcn_t, kServingCell, U32(cell::kUlEarfcn),
                 NothingUnless(U8(cell::kMustBeZero), 0), NothingWhen(U32(cell::kUlEarfcn), cell::kNoEarfcn))
// Reported whenever the band is valid (as a signed 16-bit number, -1 is not available), even when the code
// itself reads 0xFFFF.
MDMI_ICD_INTEGER(trackingAreaCode, TrackingAreaCode_t, kServingCell, U16(cell::kTrackingArea),
                 NothingWhen(S16(cell::kBand), -1), NothingUnless(U8(cell::kMustBeZero), 0))

MDMI_VALUE(dlBandwidthValue, Bandwidth_t, kServingCellFlagged,
           [](Reader& r, Bandwidth_t& v) { return BandwidthOfCode(r, cell::kDlBandwidth, v); })
MDMI_VALUE(ulBandwidthValue, Bandwidth_t, kServingCellFlagged,
           [](Reader& r, Bandwidth_t& v) { return BandwidthOfCode(r, cell::kUlBandwidth, v); })

// MCC and MNC digit lists from their decimal numbers; either may be unavailable, not both. The MNC has
// three digits when the digit count byte says 3, else two.
MDMI_VALUE(mccMncValue, MCC_MNC_t, kServingCellFlagged, [](Reader& r, MCC_MNC_t& v) {
    const uint16_t mcc = r.u16(cell::kMcc);
    const uint16_t mnc = r.u16(cell::kMnc);
    if (r.u8(cell::kMustBeZero) != 0 || (mcc == cell::kNoCode && mnc == cell::kNoCode)) return false;
    if (mcc != cell::kNoCode && !mdmi::AppendDecimalDigits(v.mcc.list, mcc)) return r.fail();
    if (mnc == cell::kNoCode) return true;  // the digit count is read only for an MNC
    const uint8_t mncDigits = r.u8(cell::kMncDigits);
    if (!r.ok()) return false;
    if (!mdmi::AppendDecimalDigits(v.mnc.list, mnc, mncDigits == 3 ? 3 : 2)) return r.fail();
    return true;
})
