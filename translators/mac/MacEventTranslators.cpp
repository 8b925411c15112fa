// LTE MAC events from the modem's ICD events (version 1; a null body clears the result flag).
#include "MacTimingAdvance.h"
#include "translators/common/TranslatorForm.h"

MDMI_ICD_MEMBERS(macTimingAdvanceEvent, MacTimingAdvance_t, Event(0x7588),
                 {&MacTimingAdvance_t::timingAdvance, Bits(H, 8, 21)},
                 {&MacTimingAdvance_t::timingAdvanceTimer, Bits(H, 22, 27)})
