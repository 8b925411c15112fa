// LTE RRC events from the modem's ICD events and records (version 1; a null body clears the result flag).
#include "CaConfigurationEvent.h"
#include "CellBlacklist.h"
#include "CellReselectionEventType.h"
#include "CellReselectionStart.h"
#include "HandoverEventType.h"
#include "MeasurementReport.h"
#include "MibSibReadEvent.h"
#include "MobilityFromEutranFailed.h"
#include "MobilityFromEutranStart.h"
#include "NewCellEventType.h"
#include "OutOfServiceCounter.h"
#include "RadioLinkFailureEvent.h"
#include "RrcStateChangeEvent.h"
#include "RrcTimerExpiryEvent.h"
#include "RrcTimerStatus.h"
#include "SibReadFailure.h"
#include "translators/common/TranslatorForm.h"

namespace {

using namespace mdmi::form;

// RRC state reported for each modem state code (b2 of event 0x7602); 30, 32 and 34 on have none.
constexpr int kRrcState[] = {
    0,  0,  1,  2,  3,  6,  5,  6,  4,  7,  8,  9,  10, 17, 12, 11, 15,                   // 0-16
    21, 16, 21, 0,  21, 21, 21, 18, 19, 20, 21, 21, 21, kNoEntry, 21, kNoEntry, 17,        // 17-33
};

// The RRC timer of event 0x7606 (b1): the expiry KPI's enumeration (10: other) and the status KPI's
// timer code. Timers past 12 have no entry.
constexpr int kRrcTimerExpiry[] = {1, 2, 3, 4, 5, 6, 10, 7, 8, 9, 10, 10, 10};
constexpr int kRrcTimerStatus[] = {0, 1, 2, 3, 4, 5, 6, 9, 12, 13, 14, 15, 17};

// Mobility from E-UTRAN started, from the result of event 0x760A (b1 as a signed byte): 0 gives 1, 1 and
// 2 give 0, negative and other results have no entry.
constexpr int kMobilityStartFromResult[] = {1, 0, 0};

// Mobility from E-UTRAN failed: 0x760A with b2 2 reports b3 - 1; 0x760D with b1 2 reports b2 - 1.
constexpr Row<MobilityFromEutranFailed_t> kMobilityFailedBy760A[] = {NothingUnless(U8(2), 2), Value(U8(3).plus(-1))};
constexpr Row<MobilityFromEutranFailed_t> kMobilityFailedBy760D[] = {NothingUnless(U8(1), 2), Value(U8(2).plus(-1))};

// The failure of event 0x7600 of type 7, by its cause (b3); 0 has none.
const char* RadioLinkFailureText(uint8_t cause) {
    switch (cause) {
        case 0: return nullptr;
        case 1: return "PHYTimerExpiry";
        case 2: return "MoveFromEUTRAFail";
        default: return "Un-defined failure.";
    }
}

constexpr uint8_t kRadioLinkFailureWithCause = 7;

// Handover failure codes 1 to 5 are reported as they are, any other as 1.
long HandoverFailureCode(uint8_t b3) { return b3 >= 1 && b3 <= 5 ? b3 : 1; }

}  // namespace

// --- cell reselection: event 0x7608, b1 0 the start, 1 failed, 2 done

MDMI_VALUE(cellReselectionEvent, CellReselectionEventType_t, Event(0x7608),
           [](Reader& r, CellReselectionEventType_t& v) {
               auto& result = v.reselectionResult;
               switch (r.u8(1)) {
                   case 1:
                       result.present = CellReselectionEventType__reselectionResult_PR_failure;
                       return true;
                   case 2: {
                       result.present = CellReselectionEventType__reselectionResult_PR_success;
                       auto& cell = result.choice.success;
                       cell.earfcn = r.u32(4);
                       cell.physicalCellId = r.u16(8);
                       cell.cause = r.u8(2);
                       return true;
                   }
                   default: return false;
               }
           })

MDMI_ICD_MEMBERS(cellReselectionStartEvent, CellReselectionStart_t, Event(0x7608),
                 NothingUnless(U8(1), 0),
                 {&CellReselectionStart_t::earfcn, U32(4)},
                 {&CellReselectionStart_t::physicalCellId, U16(8)})

// --- handover, radio link failure, new cell, state change

MDMI_VALUE(handoverEvent, HandoverEventType_t, Event(0x7607), [](Reader& r, HandoverEventType_t& v) {
    const uint8_t result = r.u8(2);
    if (result == 0) return false;
    v.targetEarfcn = r.u32(12);
    v.targetPhysicalCellId = r.u16(20);
    v.targetSignalLevel = r.s32(16) / 4;  // quarter steps, rounded toward zero
    if (result == 1) {
        v.handoverResult.present = HandoverEventType__handoverResult_PR_success;
        return true;
    }
    v.handoverResult.present = HandoverEventType__handoverResult_PR_failure;
    auto& failure = v.handoverResult.choice.failure;
    failure.sourceEarfcn = r.u32(4);
    failure.sourceCellId = r.u32(8);
    failure.failureCause = HandoverFailureCode(r.u8(3));
    return true;
})

MDMI_VALUE(radioLinkFailureEvent, RadioLinkFailureEvent_t, Event(0x7600), [](Reader& r, RadioLinkFailureEvent_t& v) {
    v.failurePhase = r.u8(1);
    v.failureType = r.u8(2);
    if (v.failureType != kRadioLinkFailureWithCause) return true;  // no description
    const char* text = RadioLinkFailureText(r.u8(3));
    if (!r.ok() || text == nullptr) return false;
    return mdmi::SetText(v.failureDescription, text) || r.fail();
})

MDMI_ICD_MEMBERS(newCellEvent, NewCellEventType_t, Event(0x7601),
                 {&NewCellEventType_t::cellType, U8(1)},
                 {&NewCellEventType_t::newCellCause, U8(2)})

MDMI_VALUE(rrcStateChangeEvent, RrcStateChangeEvent_t, Event(0x7602), [](Reader& r, RrcStateChangeEvent_t& v) {
    v.previousState = r.u8(1);
    return Lookup(kRrcState, r.u8(2), v.newState);  // no entry: nothing
})

// --- RRC timers: event 0x7606, b1 the timer, b2 its state (2: expired)

MDMI_ICD_INTEGER(rrcTimerExpiryEvent, RrcTimerExpiryEvent_t, Event(0x7606),
                 Lookup(kRrcTimerExpiry, U8(1)),
                 NothingUnless(U8(2), 2))

MDMI_ICD_MEMBERS(rrcTimerStatusEvent, RrcTimerStatus_t, Event(0x7606),
                 {&RrcTimerStatus_t::timer, Lookup(kRrcTimerStatus, U8(1))},
                 {&RrcTimerStatus_t::timerValue, U32(4)},
                 {&RrcTimerStatus_t::timerState, U8(2)})

// --- MIB and SIB read: record 0x7104

MDMI_VALUE(mibSibReadEvent, MibSibReadEvent_t, Record(0x7104), [](Reader& r, MibSibReadEvent_t& v) {
    if (r.u8(1) != 0) {
        v.readResult = 2;  // not read: the result alone
        return true;
    }
    v.readResult = 1;
    auto* mib = mdmi::NewOptional(v.mibInfo);
    auto* sib = mdmi::NewOptional(v.sibInfo);
    if (mib == nullptr || sib == nullptr) return r.fail();

    const uint8_t bandwidth = r.u8(8), phich = r.u8(9);
    if (bandwidth != 0 || phich != 0) {
        mib->present = MibSibReadEvent__mibInfo_PR_mib;
        auto& m = mib->choice.mib;
        m.physicalCellId = r.u16(2);
        m.earfcn = r.u32(4);
        m.dlBandwidth = bandwidth;
        m.phichConfig = phich;
    } else {
        mib->present = MibSibReadEvent__mibInfo_PR_notRead;
    }

    const uint32_t info = r.u32(12), mask = r.u32(16);
    const uint8_t scheduling = r.u8(20);
    if (!r.ok()) return false;
    if (info == 0 && mask == 0 && scheduling == 0) {
        sib->present = MibSibReadEvent__sibInfo_PR_notRead;
        return true;
    }
    sib->present = MibSibReadEvent__sibInfo_PR_sibs;
    auto& s = sib->choice.sibs;
    // Bit k of the mask: SIB k + 1 was read.
    for (unsigned k = 0; k < 32; ++k)
        if ((mask >> k) & 1u)
            if (!mdmi::AppendInt(s.sibsRead.list, static_cast<long>(k) + 1)) return r.fail();
    s.schedulingInfo = scheduling;
    s.sibMask = info;
    return true;
})

// --- single values

MDMI_ICD_INTEGER(outOfServiceEvent, OutOfServiceCounter_t, Event(0x7603), U16(2))

// Started: 0x760D with b1 0 (reported 2), or 0x760A with b2 0 and a result in the table.
MDMI_CHAIN(mobilityFromEutranStartEvent, MobilityFromEutranStart_t, ClearResult,
           On(Event(0x760D), [](Reader& r, MobilityFromEutranStart_t& v) {
               v = 2;
               return r.u8(1) == 0;
           }),
           On(Event(0x760A), [](Reader& r, MobilityFromEutranStart_t& v) {
               return r.u8(2) == 0 && Lookup(kMobilityStartFromResult, r.u8(1), v);
           }))

MDMI_CHAIN(mobilityFromEutranFailedEvent, MobilityFromEutranFailed_t, ClearResult,
           On(Event(0x760A), FromRows(kMobilityFailedBy760A)),
           On(Event(0x760D), FromRows(kMobilityFailedBy760D)))

MDMI_ICD_MEMBERS(sibReadFailureEvent, SibReadFailure_t, Event(0x7604),
                 {&SibReadFailure_t::earfcn, U32(4)},
                 {&SibReadFailure_t::physicalCellId, U16(2)},
                 {&SibReadFailure_t::sibId, U16(8)})

MDMI_ICD_MEMBERS(cellBlacklistEvent, CellBlacklist_t, Event(0x7605),
                 {&CellBlacklist_t::earfcn, U32(4)},
                 {&CellBlacklist_t::physicalCellId, U16(2)})

MDMI_ICD_INTEGER(caConfigurationEvent, CaConfigurationEvent_t, Record(0x7105), U8(1))

MDMI_ICD_INTEGER(measurementReportEvent, MeasurementReport_t, Record(0x7101), U8(11), NothingWhen(U8(11), 255))
