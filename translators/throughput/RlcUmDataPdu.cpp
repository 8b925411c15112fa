// The RLC unacknowledged-mode data PDU of each direction, from the RLC PDU record 0x7089 (version 1): the
// first entry that is a UM data PDU of the translator's direction; later ones of the record are not
// reported. A null body, no entries or no such entry clears the result flag.
#include "RlcDlUmDataPdu.h"
#include "RlcUlUmDataPdu.h"
#include "translators/common/EntryRows.h"
#include "translators/common/Layer2Record.h"
#include "translators/common/TranslatorForm.h"

namespace {

using namespace mdmi::form;
using UmDataPdu = Tput_RlcUmDataPdu_t;

// The entry's flag word: bit 0 the direction (1 downlink), bit 8 set for a UM data PDU.
constexpr unsigned kDirectionBit = 0, kUmDataBit = 8;

// Members 1 to 10 from the selected entry; the later ones stay empty.
constexpr Row<UmDataPdu> kUmDataPdu[] = {
    {&UmDataPdu::radioBearerId, Bits(W, 2, 7)},
    {&UmDataPdu::umDataPdu, Bit(W, 8)},
    {&UmDataPdu::snLength, Bit(W, 9).plus(1)},
    {&UmDataPdu::sequenceNumber, U16(4)},
    {&UmDataPdu::pduLength, U16(6)},
    {&UmDataPdu::lengthIndicatorCount, Constant(0)},
    {&UmDataPdu::carrierIndex, Bits(W, 17, 19)},
    {&UmDataPdu::extension, Bit(W, 10)},
    {&UmDataPdu::headerFlags, Bits(W, 11, 14)},
    {&UmDataPdu::framingInfo, Bits(W, 15, 16)},
};

// Walks the entries reading only their flag words up to the one selected, which needs only its members'
// fields.
bool FillFirstUmDataPdu(Reader& r, UmDataPdu& v, uint32_t direction) {
    const mdmi::Layer2Entries entries(r, mdmi::layer2::kRlcEntry);
    for (size_t i = 0; i < entries.count(); ++i) {
        const uint32_t flags = r.u32(entries.offset(i));
        if (!r.ok()) return false;
        if (bits(flags, kUmDataBit, kUmDataBit) == 1 && bits(flags, kDirectionBit, kDirectionBit) == direction)
            return FillEntryRows(r, entries.offset(i), entries.entrySize(), v, kUmDataPdu);
    }
    return false;
}

}  // namespace

MDMI_VALUE(rlcDlUmDataPdu, RlcDlUmDataPdu_t, Record(mdmi::layer2::kRlcRecord),
           [](Reader& r, RlcDlUmDataPdu_t& v) { return FillFirstUmDataPdu(r, v, 1); })

MDMI_VALUE(rlcUlUmDataPdu, RlcUlUmDataPdu_t, Record(mdmi::layer2::kRlcRecord),
           [](Reader& r, RlcUlUmDataPdu_t& v) { return FillFirstUmDataPdu(r, v, 0); })
