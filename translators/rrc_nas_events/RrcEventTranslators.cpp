// LTE RRC events from the modem's ICD events (version 1; a null body clears the result flag).
#include "NewCellEventType.h"
#include "RrcStateChangeEvent.h"
#include "SibReadFailure.h"
#include "translators/common/TranslatorForm.h"

namespace {

using namespace mdmi::form;

// RRC state reported for each modem state code (b2 of event 0x7602); 30, 32 and 34 on have none.
constexpr int kRrcState[] = {
    0,  0,  1,  2,  3,  6,  5,  6,  4,  7,  8,  9,  10, 17, 12, 11, 15,                   // 0-16
    21, 16, 21, 0,  21, 21, 21, 18, 19, 20, 21, 21, 21, kNoEntry, 21, kNoEntry, 17,        // 17-33
};

}  // namespace

MDMI_ICD_MEMBERS(newCellEvent, NewCellEventType_t, Event(0x7601),
                 {&NewCellEventType_t::cellType, U8(1)},
                 {&NewCellEventType_t::newCellCause, U8(2)})

MDMI_VALUE(rrcStateChangeEvent, RrcStateChangeEvent_t, Event(0x7602), [](Reader& r, RrcStateChangeEvent_t& v) {
    v.previousState = r.u8(1);
    return Lookup(kRrcState, r.u8(2), v.newState);  // no entry: nothing
})

MDMI_ICD_MEMBERS(sibReadFailureEvent, SibReadFailure_t, Event(0x7604),
                 {&SibReadFailure_t::earfcn, U32(4)},
                 {&SibReadFailure_t::physicalCellId, U16(2)},
                 {&SibReadFailure_t::sibId, U16(8)})
