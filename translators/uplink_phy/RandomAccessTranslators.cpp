// The random access procedure as record 0x7006 reports it: the PRACH report (completed by the last RACH
// configuration event 0x7585), the report of its four messages (completed by the last RACH attempt event
// 0x7581) and message 3. Version 1 unless said otherwise; a null body clears the result flag.
//
// The cached values are process-wide, zero at load, overwritten by every accepted event and never
// cleared; the host serialises translations.
#include "Message3Report.h"
#include "PrachReport.h"
#include "RachMsgReport.h"
#include "translators/common/RefusedInput.h"
#include "translators/uplink_phy/UplinkRecords.h"

namespace {
using namespace mdmi::form;
using namespace uplink_phy;

// From the last RACH configuration event of version 1 or 2: bits 60-63 and 82-85 of its body, members 8
// and 9 of every PRACH report.
struct PrachConfiguration {
    long configuration, format;
};
PrachConfiguration g_prachConfiguration;

// From the last RACH attempt event of version 1: w[22-27], the preamble of every reported message 1.
long g_rachPreamble;

// Only the two bytes holding the fields are needed: bits 60-63 are byte 7's 4-7, bits 82-85 byte 10's 2-5.
bool CachePrachConfiguration(Reader& r, PrachReport_t&) {
    const long configuration = static_cast<long>(bits(r.u8(7), 4, 7));
    const long format = static_cast<long>(bits(r.u8(10), 2, 5));
    if (r.ok()) g_prachConfiguration = {configuration, format};
    return false;
}

// "1 w[8-17]; 2 w[18-21]; 3 s16 at 8; 4 bits 1-10 of the u32 at 4; 5 bits 0-5 and 6 bits 6-8 of the u16
// at 10; 7 bit 21 of the u32 at 4; 10 1 - bit 0 of the u32 at 12"; 8 and 9 are the cached values.
constexpr Row<PrachReport_t> kPrachRecord[] = {
    {&PrachReport_t::systemFrameNumber, Bits(W, 8, 17)},
    {&PrachReport_t::subframeNumber, Bits(W, 18, 21)},
    {&PrachReport_t::field3, S16(8)},
    {&PrachReport_t::field4, Bits(U32(4), 1, 10)},
    {&PrachReport_t::field5, Bits(U16(10), 0, 5)},
    {&PrachReport_t::field6, Bits(U16(10), 6, 8)},
    {&PrachReport_t::field7, Bit(U32(4), 21)},
    {&PrachReport_t::field10, Lookup(kOneMinus, Bit(U32(12), 0))},
};

// Each message of the procedure is reported when its presence bit (bit 0 of the u32 at 4, 12, 20, 28) is
// set, and absent otherwise.
bool FillRachMessages(Reader& r, RachMsgReport_t& v) {
    v.msg1.present = RachMsgReport__msg1_PR_absent;
    v.msg2.present = RachMsgReport__msg2_PR_absent;
    v.msg3.present = RachMsgReport__msg3_PR_absent;
    v.msg4.present = RachMsgReport__msg4_PR_absent;
    const uint32_t w = r.u32(0), m1 = r.u32(4), m2 = r.u32(12), m3 = r.u32(20), m4 = r.u32(28);
    v.systemFrameNumber = static_cast<long>(bits(w, 8, 17));
    v.subframeNumber = static_cast<long>(bits(w, 18, 21));
    // Message 1: the cached preamble, the s16 at 8, bit 21 of the u32 at 4.
    if (bits(m1, 0, 0) != 0) {
        v.msg1.present = RachMsgReport__msg1_PR_reported;
        UlPhy_RachMsg1_t& m = v.msg1.choice.reported;
        m.preambleIndex = g_rachPreamble;
        m.field2 = r.s16(8);
        m.field3 = bits(m1, 21, 21) != 0;
    }
    // Message 3: m3[1-5], m3[6-7] + 1, m3[8-14], m3[15-21], m3[22-27].
    if (bits(m3, 0, 0) != 0) {
        v.msg3.present = RachMsgReport__msg3_PR_reported;
        UlPhy_RachMsg3_t& m = v.msg3.choice.reported;
        m.field1 = static_cast<long>(bits(m3, 1, 5));
        m.field2 = static_cast<long>(bits(m3, 6, 7)) + 1;
        m.field3 = static_cast<long>(bits(m3, 8, 14));
        m.field4 = static_cast<long>(bits(m3, 15, 21));
        m.field5 = static_cast<long>(bits(m3, 22, 27));
    }
    // Message 2: its bits 20-30 when bit 19 is set (of the u64 at 12), 1 - m2[1], 1 - m2[2], bits 3-18.
    if (bits(m2, 0, 0) != 0) {
        const uint64_t x = r.u64(12);
        v.msg2.present = RachMsgReport__msg2_PR_reported;
        UlPhy_RachMsg2_t& m = v.msg2.choice.reported;
        m.field1.present = UlPhy_RachMsg2__field1_PR_absent;
        if (bits(x, 19, 19) != 0) {
            m.field1.present = UlPhy_RachMsg2__field1_PR_reported;
            m.field1.choice.reported = static_cast<long>(bits(x, 20, 30));
        }
        m.field2 = bits(m2, 1, 1) == 0;
        m.field3 = bits(m2, 2, 2) == 0;
        m.field4 = static_cast<long>(bits(x, 3, 18));
    }
    // Message 4: m4[1].
    if (bits(m4, 0, 0) != 0) {
        v.msg4.present = RachMsgReport__msg4_PR_reported;
        v.msg4.choice.reported = bits(m4, 1, 1) != 0;
    }
    return true;
}

// m3 is the u32 at 20. "1 s8 at 27; 2 m3[1-5]; 3 bits 0-13 of the u32 at 16; 4 m3[28]; 5 m3[29]; 6 bit 7
// of byte 26; 7 bits 6-15 of the u16 at 24; 8 bits 0-3 of byte 26; 9 m3[15-21]; 10 m3[22-27];
// 11 m3[6-7] + 1; 12 m3[30-31]; 13 bits 4-6 of byte 26".
constexpr Source M3 = U32(20);
constexpr Row<Message3Report_t> kMessage3[] = {
    {&Message3Report_t::field1, S8(27)},
    {&Message3Report_t::field2, Bits(M3, 1, 5)},
    {&Message3Report_t::field3, Bits(U32(16), 0, 13)},
    {&Message3Report_t::field4, Bit(M3, 28)},
    {&Message3Report_t::field5, Bit(M3, 29)},
    {&Message3Report_t::field6, Bit(U8(26), 7)},
    {&Message3Report_t::field7, Bits(U16(24), 6, 15)},
    {&Message3Report_t::field8, Bits(U8(26), 0, 3)},
    {&Message3Report_t::field9, Bits(M3, 15, 21)},
    {&Message3Report_t::field10, Bits(M3, 22, 27)},
    {&Message3Report_t::field11, Bits(M3, 6, 7).plus(1)},
    {&Message3Report_t::field12, Bits(M3, 30, 31)},
    {&Message3Report_t::field13, Bits(U8(26), 4, 6)},
};

}  // namespace

// Events of version 1 and 2 (same positions) only update the cache; the record reports.
MDMI_CHAIN(prachReport, PrachReport_t, ClearResult,
           On(Event(kRachConfigEvent), CachePrachConfiguration),
           On(Event(kRachConfigEvent).ofVersion(2), CachePrachConfiguration),
           On(Record(kRachRecord), [](Reader& r, PrachReport_t& v) {
               v.prachConfigIndex = g_prachConfiguration.configuration;
               v.preambleFormat = g_prachConfiguration.format;
               return FillRows(r, v, kPrachRecord);
           }))

// Every attempt event clears the result flag, whatever its version; one of version 1 with its word also
// updates the preamble.
MDMI_CHAIN(rachMsgReport, RachMsgReport_t, ClearResult,
           On(Event(kRachAttemptEvent).anyVersion(),
              [](Reader& r, RachMsgReport_t&) {
                  const uint32_t w = r.u32(0);
                  if (r.version() == 1 && r.ok()) g_rachPreamble = static_cast<long>(bits(w, 22, 27));
                  return false;
              }),
           On(Record(kRachRecord), FillRachMessages))

// Message 3 is looked at before the version: a record without it clears the flag whatever its version,
// one of another version with it is not read further.
MDMI_VALUE(message3Report, Message3Report_t, Record(kRachRecord).anyVersion(), [](Reader& r, Message3Report_t& v) {
    if (bits(r.u32(20), 0, 0) == 0) return false;
    if (r.version() != 1) return Refuse(r);
    return FillRows(r, v, kMessage3);
})
