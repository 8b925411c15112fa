// emergencyCallStatistics: the AP-side statistics, and the counters and call setup times the translator
// keeps from the SIP messages of emergency calls. The counters live for the whole process and only grow:
// the one test that feeds the EM path runs the whole story in order.
#include <android/log.h>
#include <gtest/gtest.h>
#include <sys/system_properties.h>

#include <array>
#include <string>
#include <vector>

#include "EmergencyCallStatistics.h"
#include "mdmi_platform/log_capture.h"
#include "translators/common/KpiTypes.h"
#include "translators_ims_voice/ImsMessages.h"
#include "translators_ims_voice/WallClock.h"

using mdmi_platform::ScopedLogCapture;
using mdmi_test::PluginHarness;
using namespace ims_test;

namespace {

PluginHarness& H() { return PluginHarness::Get(); }

using Statistics = std::array<long, 8>;
const Statistics kNone{-1, -1, -1, -1, -1, -1, -1, -1};

Statistics Decode(const mdmi_test::Outcome& out) {
    if (out.result != 1) return kNone;
    EXPECT_EQ(out.trap.oidText, "1.2.11.2.1");
    auto v = H().decode<EmergencyCallStatistics_t>(kpi::emergencyCallStatistics, out);
    EXPECT_TRUE(v);
    if (!v) return kNone;
    return {v->emergencyRegistrations, v->invitesToEmergencyUrn, v->invitesToTestUri, v->cancelledCalls,
            v->endedCalls, v->averageSetupTime, v->minimumSetupTime, v->maximumSetupTime};
}

// The test emergency URI with the default IMS domain.
const std::string T = "922@ims.mnc001.mcc001.3gppnetwork.org";

const std::string kInviteSos = "INVITE urn:service:sos SIP/2.0\r\nTo: <urn:service:sos>\r\nCSeq: 1 INVITE\r\n\r\n";
const std::string kOkSos = "SIP/2.0 200 OK\r\nTo: <urn:service:sos>;tag=9\r\nCSeq: 1 INVITE\r\n\r\n";
const std::string kByeSos = "BYE urn:service:sos SIP/2.0\r\nTo: <urn:service:sos>;tag=9\r\nCSeq: 2 BYE\r\n\r\n";
const std::string kInviteTest = "INVITE " + T + " SIP/2.0\r\nTo: <" + T + ">\r\nCSeq: 1 INVITE\r\n\r\n";
const std::string kOkTest = "SIP/2.0 200 OK\r\nTo: <" + T + ">\r\nCSeq: 1 INVITE\r\n\r\n";
const std::string kCancelTest = "CANCEL " + T + " SIP/2.0\r\nCSeq: 1 CANCEL\r\n\r\n";
std::string Register(const std::string& callId) {
    return "REGISTER sip:ims.example.org SIP/2.0\r\nContact: <sip:alice@10.0.0.2>;sos\r\nCSeq: 1 REGISTER\r\n"
           "Call-ID: " + callId + "\r\n\r\n";
}

// One SIP message of the modem at a wall-clock time (milliseconds).
Statistics At(uint64_t millis, const std::string& message) {
    ims_test::ScopedWallClock clock(millis);
    return Decode(H().em(kpi::emergencyCallStatistics, SipRequest(0, message)));
}

}  // namespace

TEST(EmergencyCallStatistics, ApSideStatistics) {
    const Statistics values{1, 2, 3, 4, 5, 1500, -7, INT32_MAX};
    Bytes b = Record();
    for (long v : values) b.u32(static_cast<uint32_t>(v));
    EXPECT_EQ(Decode(H().ap(kpi::emergencyCallStatistics, kEmergencyStatistics, b)), values);
    {
        ScopedLogCapture logs;
        Bytes v2 = Record(2);
        for (long v : values) v2.u32(static_cast<uint32_t>(v));
        EXPECT_EQ(H().ap(kpi::emergencyCallStatistics, kEmergencyStatistics, v2).result, 0);
        EXPECT_TRUE(logs.Contains(ANDROID_LOG_WARN, "emergencyCallStatistics",
                                  "Not support APM_MSG_IMS_EMERGENCY_CALL_STATISTICS v2"));
    }
    EXPECT_NE(H().ap(kpi::emergencyCallStatistics, kEmergencyStatistics, Prefix(b, 35)).result, 1);
}

TEST(EmergencyCallStatistics, CountersAndSetupTimesFromTheSipMessages) {
    constexpr uint64_t t0 = 1700000000000ull;
    // An answer without an INVITE seen gives no setup time, and without an established call BYE counts
    // nothing.
    EXPECT_EQ(At(t0, kOkSos), kNone);
    EXPECT_EQ(At(t0 + 10, kByeSos), kNone);
    // An INVITE to the emergency URN answered after 1.5 s, then ended.
    EXPECT_EQ(At(t0 + 1000, kInviteSos), kNone);
    EXPECT_EQ(At(t0 + 2500, kOkSos), kNone);
    EXPECT_EQ(At(t0 + 9000, kByeSos), (Statistics{0, 1, 0, 0, 1, 1500, 1500, 1500}));
    EXPECT_EQ(At(t0 + 9100, kByeSos), kNone) << "the call already ended";
    // A call to the test URI answered after 500 ms (the nanoseconds borrow a second), then cancelled.
    EXPECT_EQ(At(t0 + 10900, kInviteTest), kNone);
    EXPECT_EQ(At(t0 + 11400, kOkTest), kNone);
    EXPECT_EQ(At(t0 + 12000, kCancelTest), (Statistics{0, 1, 1, 1, 1, 1000, 500, 1500}));
    // Emergency registrations, told apart by their Call-ID.
    EXPECT_EQ(At(t0 + 13000, Register("reg1@10.0.0.2")), kNone);
    EXPECT_EQ(At(t0 + 13100, Register("reg1@10.0.0.2")), kNone);
    EXPECT_EQ(At(t0 + 13200, Register("reg2@10.0.0.2")), kNone);
    EXPECT_EQ(At(t0 + 13300, Register(std::string(150, 'c'))), kNone) << "a Call-ID is compared on 99 characters";
    EXPECT_EQ(At(t0 + 13400, Register(std::string(99, 'c') + "d")), kNone);
    EXPECT_EQ(At(t0 + 13500, "REGISTER sip:x SIP/2.0\r\nContact: <sip:alice@10.0.0.2>\r\nCall-ID: reg3\r\n"), kNone)
        << "not an emergency registration";
    EXPECT_EQ(At(t0 + 13600, "REGISTER sip:x SIP/2.0\r\nContact: <sip:alice@10.0.0.2>;sos\r\n"), kNone)
        << "no Call-ID: not counted";
    // A third call, answered after 2.25 s: the average is kept in whole milliseconds.
    EXPECT_EQ(At(t0 + 20000, kInviteSos), kNone);
    EXPECT_EQ(At(t0 + 22250, kOkSos), kNone);
    EXPECT_EQ(At(t0 + 30000, kByeSos), (Statistics{3, 2, 1, 1, 2, 1416, 500, 2250}));
    // Only the CSeq line names the method of a message.
    EXPECT_EQ(At(t0 + 31000, kInviteSos), kNone);
    EXPECT_EQ(At(t0 + 31100, "SIP/2.0 200 OK\r\nTo: <urn:service:sos>\r\nCSeq: 2 ACK\r\nX: INVITE\r\n"), kNone);
    EXPECT_EQ(At(t0 + 31200, kByeSos), kNone) << "the call was never established";
    // The domain of the test URI is a setting.
    __system_property_set("persist.vendor.mdmi.ims_test_emergency_domain", "ims.example.net");
    const std::string other = "922@ims.example.net";
    EXPECT_EQ(At(t0 + 40000, "INVITE " + other + " SIP/2.0\r\nTo: <" + other + ">\r\nCSeq: 9 INVITE\r\n"), kNone);
    EXPECT_EQ(At(t0 + 40100, "SIP/2.0 200 OK\r\nTo: <" + other + ">\r\nCSeq: 9 INVITE\r\n"), kNone);
    EXPECT_EQ(At(t0 + 41000, "CANCEL " + other + " SIP/2.0\r\nCSeq: 9 CANCEL\r\n"),
              (Statistics{3, 3, 2, 2, 2, 1087, 100, 2250}));
    __system_property_set("persist.vendor.mdmi.ims_test_emergency_domain", "");
    EXPECT_EQ(H().em(kpi::emergencyCallStatistics, Sip(0, 0)).result, 2) << "no SIP message";
    EXPECT_EQ(H().em(kpi::emergencyCallStatistics, MapEmMessage(kImsCallInfo)).result, 0);
}
