// LTE MAC events from the modem's ICD events (version 1; a null body clears the result flag).
#include "BsrAndSrEvent.h"
#include "MacConfiguration.h"
#include "MacRachAttempt.h"
#include "MacResetCause.h"
#include "MacTimerExpiryEvent.h"
#include "MacTimerStatus.h"
#include "MacTimingAdvance.h"
#include "MacUlConfiguration.h"
#include "SrPeriodChangeEvent.h"
#include "translators/common/TranslatorForm.h"

namespace {
using namespace mdmi::form;

constexpr uint16_t kSrPeriodEvent = 0x7580, kRachAttemptEvent = 0x7581, kResetEvent = 0x7583;
constexpr uint16_t kConfigurationEvent = 0x7584, kUlConfigurationEvent = 0x7586, kTimerEvent = 0x7587;
constexpr uint16_t kBsrSrEvent = 0x7589;

// The timer state w[10-11] of an expired timer.
constexpr long kTimerExpired = 2;

// RACH result reported for the modem's result code w[16-18]; 5 to 7 report 0.
constexpr int kRachResult[] = {0, 4, 1, 2, 3, 0, 0, 0};

using Attempt = MacRachAttempt_t;
constexpr Row<Attempt> kRachAttempt[] = {
    {&Attempt::attemptNumber, U8(1)},
    {&Attempt::rachResult, Lookup(kRachResult, Bits(W, 16, 18))},
    {&Attempt::contentionBased, Bit(W, 19)},
    {&Attempt::preambleGroup, Bits(H, 20, 21)},
    {&Attempt::preambleIndex, Bits(H, 22, 27)},
    {&Attempt::preamblePowerOffset, U8(16)},
    {&Attempt::backoffTime, Bits(U16(14), 0, 9)},
    {&Attempt::temporaryCRnti, U16(8)},
    {&Attempt::timingAdvance, Bits(H, 52, 62)},
    {&Attempt::ulGrant, Bits(U32(4), 0, 19)},
    {&Attempt::contentionResult, Bits(H, 29, 31)},
    {&Attempt::msg3Pdu, Octets(20, U16(30), 10)},
};

}  // namespace

// "1 h[8-21]; 2 h[22-27]"
MDMI_ICD_MEMBERS(macTimingAdvanceEvent, MacTimingAdvance_t, Event(0x7588),
                 {&MacTimingAdvance_t::timingAdvance, Bits(H, 8, 21)},
                 {&MacTimingAdvance_t::timingAdvanceTimer, Bits(H, 22, 27)})

MDMI_ICD_MEMBERS(bsrAndSrEvent, BsrAndSrEvent_t, Event(kBsrSrEvent), {&BsrAndSrEvent_t::triggerType, U8(1)})

MDMI_ICD_INTEGER(macResetEvent, MacResetCause_t, Event(kResetEvent), Bits(W, 8, 9))

MDMI_ICD_MEMBERS(macConfigurationEvent, MacConfiguration_t, Event(kConfigurationEvent),
                 {&MacConfiguration_t::configurationType, Bits(W, 8, 9)},
                 {&MacConfiguration_t::configurationMask, Bits(W, 10, 23)})

MDMI_ICD_MEMBERS(macUlConfigurationEvent, MacUlConfiguration_t, Event(kUlConfigurationEvent),
                 {&MacUlConfiguration_t::ttiBundling, Bit(W, 8)},
                 {&MacUlConfiguration_t::periodicBsrTimer, U16(4)},
                 {&MacUlConfiguration_t::retransmitBsrTimer, U16(6)})

// The timer (1 to 4) and its state, whatever the state.
MDMI_ICD_MEMBERS(macTimerStatusEvent, MacTimerStatus_t, Event(kTimerEvent),
                 {&MacTimerStatus_t::timer, Bits(W, 8, 9).plus(1)},
                 {&MacTimerStatus_t::timerState, Bits(W, 10, 11)})

// The same event, only for a timer that expired.
MDMI_ICD_MEMBERS(macTimerExpiryEvent, MacTimerExpiryEvent_t, Event(kTimerEvent),
                 NothingUnless(Bits(W, 10, 11), kTimerExpired),
                 {&MacTimerExpiryEvent_t::timer, Bits(W, 8, 9).plus(1)})

// "1 frame number; 2 0; 3 byte 1", filled for version 1 only but reported for every version: another
// version gives a report of zeros.
MDMI_VALUE(srPeriodChangeEvent, SrPeriodChangeEvent_t, Event(kSrPeriodEvent).anyVersion(),
           [](Reader& r, SrPeriodChangeEvent_t& v) {
               if (r.version() != 1) return true;
               v.systemFrameNumber = r.frameNumber();
               v.srPeriod = r.u8(1);
               return true;
           })

// Message 2 counts as received for the result codes 0, 3 and 4 (w[16-17] of 0, or w[16-18] of 3).
MDMI_VALUE(macRachAttemptEvent, MacRachAttempt_t, Event(kRachAttemptEvent), [](Reader& r, MacRachAttempt_t& v) {
    if (!FillRows(r, v, kRachAttempt)) return false;
    const uint32_t w = r.u32(0);
    v.msg2Received = bits(w, 16, 17) == 0 || bits(w, 16, 18) == 3;
    return true;
})
