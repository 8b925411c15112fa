// What the downlink physical-layer records share: their IDs, the frame and subframe of a record header
// (w[8-17], w[18-21]) and of a per-subframe entry (e[0-9], e[10-13]), and the modulation of an MCS index.
#pragma once

#include <cstdint>

#include "translators/common/MemberTable.h"

namespace dlphy {

using mdmi::form::Bits;
using mdmi::form::Source;

constexpr uint16_t kPssRecord = 0x7004;
constexpr uint16_t kSssRecord = 0x7005;
constexpr uint16_t kDciRecord = 0x700A;
constexpr uint16_t kPmchRecord = 0x700B;
constexpr uint16_t kPbchRecord = 0x700C;
constexpr uint16_t kPdschRecord = 0x700D;
constexpr uint16_t kPcfichRecord = 0x700E;
constexpr uint16_t kPdcchRecord = 0x700F;
constexpr uint16_t kPhichRecord = 0x7010;
constexpr uint16_t kPucchCsfRecord = 0x7013;
constexpr uint16_t kPuschCsfRecord = 0x7016;
constexpr uint16_t kPagingDrxEvent = 0x7501;
constexpr uint16_t kRadioLinkEvent = 0x7502;
constexpr const char* kNeighbourCellsMessage = "MSG_ID_EM_ERRC_MOB_MEAS_INTRARAT_INFO_IND";

// e: an entry's first word, read from the entry's own bytes.
constexpr Source E32 = mdmi::form::U32(0);
constexpr Source E64 = mdmi::form::U64(0);

constexpr Source kHeaderFrame = Bits(mdmi::form::W, 8, 17);
constexpr Source kHeaderSubframe = Bits(mdmi::form::W, 18, 21);
constexpr Source EntryFrame(Source e) { return Bits(e, 0, 9); }
constexpr Source EntrySubframe(Source e) { return Bits(e, 10, 13); }

// Modulation (0 QPSK, 1 16QAM, 2 64QAM) of an MCS index s[20-24], as the LTE MCS table orders them; 29 to 31
// are the retransmission indexes of each order.
constexpr int kModulationOfMcs[32] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                    // 0-9
    1, 1, 1, 1, 1, 1, 1,                             // 10-16
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,              // 17-28
    0, 1, 2,                                         // 29-31
};

// A count taken from a message field: none when it is negative.
constexpr size_t CountOf(long n) { return n < 0 ? 0 : static_cast<size_t>(n); }

}  // namespace dlphy
