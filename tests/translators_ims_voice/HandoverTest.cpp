// lteWifiHandoverEvent, wifiLteHandoverEvent and wifiDpdIntervalEvent: AP-side reports, the call events
// that set the call-active flag of each SIM, and the modem's handover and DPD messages.
#include <android/log.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LteToWifiHandover.h"
#include "WifiDpdIntervalEvent.h"
#include "WifiToLteHandover.h"
#include "mdmi_platform/log_capture.h"
#include "translators/common/KpiTypes.h"
#include "translators_ims_voice/ImsMessages.h"

using mdmi_platform::ScopedLogCapture;
using mdmi_test::PluginHarness;
using namespace ims_test;

namespace {

// The call-active flags live in the translators behind this one harness, so they outlast a single
// test.
PluginHarness& H() { return PluginHarness::Get(); }

// A handover value of either direction, flattened: outcome 0 none, 1 success, 2 failure; reason -1 for
// "unspecified".
struct Handover {
    // An attempt has kind 1. A finished handover has kind 2, whether it succeeded or failed.
    long kind = 0;
    // These are the raw address bytes, not printable text, and they may contain NUL.
    std::string address;
    int outcome = 0;
    // Only a success fills the APN and the call-active flag. On a failure both keep their
    // defaults, even if the input carried them.
    std::string apn;
    int callActive = 0;
    // Only a failure fills the reason, so 0 stands both for a success and for a failure with cause
    // 0. The outcome tells them apart.
    long reason = 0;
    bool operator==(const Handover& o) const {
        return kind == o.kind && address == o.address && outcome == o.outcome && apn == o.apn &&
               callActive == o.callActive && reason == o.reason;
    }
};
// GoogleTest uses this operator to print both sides of a failed comparison. The address is written
// as raw bytes.
std::ostream& operator<<(std::ostream& os, const Handover& h) {
    return os << '{' << h.kind << ", \"" << h.address << "\", " << h.outcome << ", \"" << h.apn << "\", "
              << h.callActive << ", " << h.reason << '}';
}

struct Result {
    int result;
    Handover value;
    // The value counts only for result 1. Nothing(2) therefore equals any other outcome with
    // result 2, while 0 and 2 stay distinct.
    bool operator==(const Result& o) const { return result == o.result && (result != 1 || value == o.value); }
};
std::ostream& operator<<(std::ostream& os, const Result& r) { return os << "result " << r.result << " " << r.value; }

// Both generated types are flattened into one Handover, so a single table can hold expectations
// for either direction. Results other than 1 return early, with an empty value.
Result Decode(int kpiType, const mdmi_test::Outcome& out) {
    Result r{out.result, {}};
    if (out.result != 1) return r;
    using mdmi_test::Text;
    if (kpiType == kpi::lteWifiHandoverEvent) {
        auto v = H().decode<LteToWifiHandover_t>(kpiType, out);
        EXPECT_TRUE(v);
        if (!v) return {-2, {}};
        r.value.kind = v->kind;
        r.value.address = Text(v->epdgAddress);
        // An attempt has no outcome at all, and the pointer must be tested before it is read. The
        // defaults then stay, which gives {1, "", 0, "", 0, 0}.
        if (v->outcome != nullptr) {
            const auto& o = *v->outcome;
            r.value.outcome = o.present;
            if (o.present == Ims_LteToWifiOutcome_PR_success) {
                r.value.apn = Text(o.choice.success.apn);
                r.value.callActive = o.choice.success.callActive ? 1 : 0;
            } else {
                // From LTE to Wi-Fi a failure is itself a choice, with the cause as one
                // alternative. Any other alternative becomes -1, so a real cause of -1 would look
                // the same in these tests.
                r.value.reason = o.choice.failure.present == Ims_LteToWifiOutcome__failure_PR_cause
                                     ? o.choice.failure.choice.cause
                                     : -1;
            }
        }
    } else {
        auto v = H().decode<WifiToLteHandover_t>(kpiType, out);
        EXPECT_TRUE(v);
        if (!v) return {-2, {}};
        r.value.kind = v->kind;
        r.value.address = Text(v->epdgAddress);
        if (v->outcome != nullptr) {
            const auto& o = *v->outcome;
            r.value.outcome = o.present;
            if (o.present == Ims_WifiToLteOutcome_PR_success) {
                r.value.apn = Text(o.choice.success.apn);
                r.value.callActive = o.choice.success.callActive ? 1 : 0;
            } else {
                // In this direction the failure is a plain number, so there is no unspecified case
                // to map to -1.
                r.value.reason = o.choice.failure;
            }
        }
    }
    return r;
}

Result Value(Handover h) { return {1, std::move(h)}; }
Result Nothing(int result) { return {result, {}}; }

constexpr int kKpis[] = {kpi::lteWifiHandoverEvent, kpi::wifiLteHandoverEvent};
bool IsLteToWifi(int kpiType) { return kpiType == kpi::lteWifiHandoverEvent; }

// The event goes to the translator of the given KPI only, and the raw result is returned because a
// call event never decodes to a value here.
int CallEvent(int kpiType, uint32_t status, uint8_t sim, uint32_t version = 1) {
    return H().ap(kpiType, kCallEvent, Record(version).u32(0).u32(status).u32(0), sim).result;
}

// The handover record of the KPI's direction (25 or 26).
std::vector<uint8_t> HandoverRecord(int kpiType, uint32_t operation, int32_t cause, const std::string& address,
                                    const std::string& apn, uint32_t failReason = 0, int64_t addressLength = -1,
                                    int64_t apnLength = -1, uint32_t version = 1) {
    // A length of -1 stands for the real size of the text, so -1 itself can't be put in the record
    // through this helper. Any other length is written as given, for example -7 as 0xFFFFFFF9,
    // which lets a case disagree with the bytes that follow.
    Bytes b = Record(version).u32(operation);
    // Only the LTE to Wi-Fi record has a fail reason, placed before the cause. For the other
    // direction the argument is ignored, and a word written here would shift every later field.
    if (IsLteToWifi(kpiType)) b.u32(failReason);
    b.u32(static_cast<uint32_t>(cause));
    b.u32(static_cast<uint32_t>(addressLength == -1 ? address.size() : addressLength));
    b.u32(static_cast<uint32_t>(apnLength == -1 ? apn.size() : apnLength));
    // The texts follow each other without terminator or padding, so only the two lengths say where
    // the address ends and the APN begins.
    b.text(address).text(apn);
    return b;
}
Result Ap(int kpiType, const std::vector<uint8_t>& record, uint8_t sim = 0) {
    return Decode(kpiType, H().ap(kpiType, IsLteToWifi(kpiType) ? kLteToWifi : kWifiToLte, record, sim));
}

// The explicit length of 4 is needed because the address contains NUL bytes. Built from the
// literal alone, the string would stop after its first byte.
const std::string kAddress("\x0a\x00\x00\x01", 4);

}  // namespace

// The call-active flags are per SIM and per translator, and live for the whole process: this test feeds
// the call events of the binary, in order.
TEST(ImsHandover, ApSideHandoversWithTheCallActiveFlagOfTheirSim) {
    // Each translator runs the same story from a clear state. It would fail if another test had
    // already sent call events for SIMs 1 to 4.
    for (int k : kKpis) {
        EXPECT_EQ(Ap(k, HandoverRecord(k, 0, 0, kAddress, "ims"), 1), Value({2, kAddress, 1, "ims", 0, 0}))
            << "no call yet";
        EXPECT_EQ(CallEvent(k, 1, 1), 0) << "a call event produces no value";
        // The record is the same as before the call event. Only the stored flag of SIM 1 has
        // changed, and with it the fifth number.
        EXPECT_EQ(Ap(k, HandoverRecord(k, 0, 0, kAddress, "ims"), 1), Value({2, kAddress, 1, "ims", 1, 0}));
        EXPECT_EQ(Ap(k, HandoverRecord(k, 0, 0, kAddress, "ims"), 0), Value({2, kAddress, 1, "ims", 0, 0}))
            << "SIM 0 has no call";
        // Status 3 sets the flag just as status 1 does, here for SIM 3, the highest index that
        // keeps one.
        EXPECT_EQ(CallEvent(k, 3, 3), 0);
        EXPECT_EQ(Ap(k, HandoverRecord(k, 0, 0, kAddress, "ims"), 3), Value({2, kAddress, 1, "ims", 1, 0}));
        // Status 2 clears the flag of SIM 1.
        EXPECT_EQ(CallEvent(k, 2, 1), 0);
        EXPECT_EQ(Ap(k, HandoverRecord(k, 0, 0, kAddress, "ims"), 1), Value({2, kAddress, 1, "ims", 0, 0}));
        // The flag is set again first, as otherwise the clearing by the unexpected status 7 below
        // could not be seen.
        EXPECT_EQ(CallEvent(k, 1, 1), 0);
        {
            ScopedLogCapture logs;
            EXPECT_EQ(CallEvent(k, 7, 1), 0);
            EXPECT_TRUE(logs.Contains(ANDROID_LOG_ERROR, H().translator(k)->kpiName(), "Unexpected callStatus = 7"));
        }
        EXPECT_EQ(Ap(k, HandoverRecord(k, 0, 0, kAddress, "ims"), 1), Value({2, kAddress, 1, "ims", 0, 0}))
            << "an unexpected status clears the flag";
        {
            ScopedLogCapture logs;
            // The event carries status 1, which would set the flag if it were read. The flag stays
            // 0 afterwards, so the version is checked before the flag is touched.
            EXPECT_EQ(CallEvent(k, 1, 1, 2), 0);
            EXPECT_TRUE(logs.Contains(ANDROID_LOG_WARN, H().translator(k)->kpiName(), "Not support APM_MSG_CALL_EVENT v2"));
        }
        EXPECT_EQ(Ap(k, HandoverRecord(k, 0, 0, kAddress, "ims"), 1), Value({2, kAddress, 1, "ims", 0, 0}));
        // SIM indexes above 3 keep no flag.
        EXPECT_EQ(CallEvent(k, 1, 4), 0);
        EXPECT_EQ(Ap(k, HandoverRecord(k, 0, 0, kAddress, "ims"), 4), Value({2, kAddress, 1, "ims", 0, 0}));
        // SIM 3 still has its flag from status 3, so the event for SIM 4 left the neighbouring
        // entry alone.
        EXPECT_EQ(Ap(k, HandoverRecord(k, 0, 0, kAddress, "ims"), 3), Value({2, kAddress, 1, "ims", 1, 0}));
    }
    // The two translators keep flags of their own.
    EXPECT_EQ(CallEvent(kpi::lteWifiHandoverEvent, 1, 2), 0);
    EXPECT_EQ(Ap(kpi::wifiLteHandoverEvent, HandoverRecord(kpi::wifiLteHandoverEvent, 0, 0, kAddress, "ims"), 2),
              Value({2, kAddress, 1, "ims", 0, 0}));
}

TEST(ImsHandover, ApSideOperationsAndReasons) {
    const int l2w = kpi::lteWifiHandoverEvent, w2l = kpi::wifiLteHandoverEvent;
    // Operation 0 is a success, 1 a failure and 2 an attempt. A failure from LTE keeps its cause
    // for reasons 0 and 2, while reason 1 makes it unspecified, -1. A declared length beyond the
    // bytes left gives result 2: the APN case declares 4 where 3 remain. The length 0x7FFFFFFF
    // would overflow a signed 32-bit sum with any positive offset, so it must be compared with
    // what remains. SIM 0 gets no call event in this file, which keeps the flag at 0 in any test
    // order.
    struct Case {
        const char* what;
        int kpiType;
        std::vector<uint8_t> record;
        Result value;
    } cases[] = {
        {"L2W attempt", l2w, HandoverRecord(l2w, 2, 5, kAddress, "ims"), Value({1, "", 0, "", 0, 0})},
        {"W2L attempt", w2l, HandoverRecord(w2l, 2, 5, kAddress, "ims"), Value({1, "", 0, "", 0, 0})},
        {"L2W failure, reason 0", l2w, HandoverRecord(l2w, 1, 17, kAddress, "ims", 0), Value({2, kAddress, 2, "", 0, 17})},
        {"L2W failure, reason 2", l2w, HandoverRecord(l2w, 1, -4, kAddress, "", 2), Value({2, kAddress, 2, "", 0, -4})},
        {"L2W failure, reason 1", l2w, HandoverRecord(l2w, 1, 17, kAddress, "", 1), Value({2, kAddress, 2, "", 0, -1})},
        {"W2L failure", w2l, HandoverRecord(w2l, 1, 23, kAddress, "ims"), Value({2, kAddress, 2, "", 0, 23})},
        {"no address", l2w, HandoverRecord(l2w, 0, 0, "", "ims"), Value({2, "", 1, "ims", 0, 0})},
        {"negative lengths", w2l, HandoverRecord(w2l, 0, 0, "", "", 0, -1, -7), Value({2, "", 1, "", 0, 0})},
        {"a 16-byte IPv6 address and a long APN", w2l,
         HandoverRecord(w2l, 0, 0, std::string(16, '\x20'), std::string(100, 'a')),
         Value({2, std::string(16, '\x20'), 1, std::string(100, 'a'), 0, 0})},
        {"address longer than the record", l2w, HandoverRecord(l2w, 0, 0, kAddress, "ims", 0, 100), Nothing(2)},
        {"APN longer than the record", w2l, HandoverRecord(w2l, 0, 0, kAddress, "ims", 0, -1, 4), Nothing(2)},
        {"APN of 0x7FFFFFFF bytes", l2w, HandoverRecord(l2w, 0, 0, kAddress, "ims", 0, -1, 0x7FFFFFFF), Nothing(2)},
        {"attempt reads no more than its code", l2w, Record().u32(2), Value({1, "", 0, "", 0, 0})},
    };
    for (const auto& c : cases) {
        ScopedLogCapture logs;
        EXPECT_EQ(Ap(c.kpiType, c.record), c.value) << c.what;
    }
    // A wrong version or code gives result 0, unlike a record that is too short, which gives 2. An
    // unexpected fail reason is logged as a warning, an unexpected operation as an error.
    struct Refusal {
        int kpiType;
        std::vector<uint8_t> record;
        int priority;
        std::string log;
    } refused[] = {
        {l2w, HandoverRecord(l2w, 0, 0, kAddress, "ims", 0, -1, -1, 2), ANDROID_LOG_WARN,
         "Not support APM_MSG_IMS_LTE_TO_WIFI_HANDOVER v2"},
        {w2l, HandoverRecord(w2l, 0, 0, kAddress, "ims", 0, -1, -1, 2), ANDROID_LOG_WARN,
         "Not support APM_MSG_IMS_WIFI_TO_LTE_HANDOVER v2"},
        {l2w, HandoverRecord(l2w, 3, 0, kAddress, "ims"), ANDROID_LOG_ERROR, "Unexpected operationCode = 3"},
        {w2l, HandoverRecord(w2l, 3, 0, kAddress, "ims"), ANDROID_LOG_ERROR, "Unexpected operationCode = 3"},
        {l2w, HandoverRecord(l2w, 1, 0, kAddress, "ims", 3), ANDROID_LOG_WARN, "Unexpected failReason = 3"},
    };
    for (const auto& r : refused) {
        ScopedLogCapture logs;
        EXPECT_EQ(Ap(r.kpiType, r.record), Nothing(0)) << r.log;
        // The log tag is the KPI name of the translator itself, so one table can check both
        // directions.
        EXPECT_TRUE(logs.Contains(r.priority, H().translator(r.kpiType)->kpiName(), r.log)) << r.log;
    }
}

namespace {

// The call-active flag comes with the modem's message here, so this path needs no call event
// beforehand.
MapEmMessage HandoverEm(int kpiType, int64_t attempt, int64_t success, int64_t callActive, int64_t cause,
                        const std::string* address, int64_t addressLength, const std::string* apn) {
    MapEmMessage em(IsLteToWifi(kpiType) ? kLteToWifiEm : kWifiToLteEm);
    em.setInt("para.is_ho_attempt", attempt).setInt("para.is_succ", success).setInt("para.is_call_active", callActive);
    em.setInt("para.cause", cause).setInt("para.epdg_ip_addr_len", addressLength);
    // A null pointer leaves the field out of the message. That is a different input from a field
    // that is present but empty.
    if (address != nullptr) em.setBuf("para.epdg_ip_addr[0]", Raw(*address));
    if (apn != nullptr) em.setBuf("para.apn[0]", Raw(*apn));
    return em;
}

}  // namespace

TEST(ImsHandover, EmHandoversCarryTheFactsOfTheApSide) {
    // The buffer is always 16 bytes, as for IPv6, with an IPv4 address in its first 4. The length
    // field decides how many are used.
    const std::string address16 = kAddress + std::string(12, '\0');
    // The count of 8 keeps the NUL and the bytes behind it in the string. A correct reader returns
    // "ims" and drops "junk".
    const std::string apn("ims\0junk", 8), internet(120, 'i');
    for (int k : kKpis) {
        const bool l2w = IsLteToWifi(k);
        auto em = [&](int64_t attempt, int64_t success, int64_t active, int64_t cause, const std::string* addr,
                      int64_t addrLen, const std::string* a) {
            return Decode(k, H().em(k, HandoverEm(k, attempt, success, active, cause, addr, addrLen, a)));
        };
        // The same facts from both inputs.
        EXPECT_EQ(em(0, 1, 0, 0, &address16, 4, &apn), Ap(k, HandoverRecord(k, 0, 0, kAddress, "ims"), 0));
        EXPECT_EQ(em(1, 0, 0, 0, nullptr, 0, nullptr), Ap(k, HandoverRecord(k, 2, 0, kAddress, "ims")));
        // Fail reason 0 is what makes the AP record keep cause 17. With reason 1 the LTE to Wi-Fi
        // side would give -1 and the two would differ.
        EXPECT_EQ(em(0, 0, 0, 17, &address16, 4, nullptr), Ap(k, HandoverRecord(k, 1, 17, kAddress, "", 0)));

        // 0x104 is 4 in its low 8 bits, so 4 address bytes are expected and not 260.
        EXPECT_EQ(em(0, 1, 1, 0, &address16, 0x104, &apn), Value({2, kAddress, 1, "ims", 1, 0}))
            << "the low 8 bits of the address length";
        // With length 16 the zero bytes belong to the address. The 120 characters of the APN hold
        // no NUL, so the limit of 100 applies.
        EXPECT_EQ(em(0, 1, 1, 0, &address16, 16, &internet), Value({2, address16, 1, std::string(100, 'i'), 1, 0}))
            << "an APN without NUL is cut at 100 bytes";
        // The cause is also cut to its low 8 bits, so 0x105 becomes 5. The message says a call is
        // active, but a failure has no place for the flag and 0 is expected.
        EXPECT_EQ(em(0, 0, 1, 0x105, &address16, 4, nullptr), Value({2, kAddress, 2, "", 0, 5}));
        EXPECT_EQ(em(0, 0, 1, 0x100, &address16, 4, nullptr), Value({2, kAddress, 2, "", 0, l2w ? -1 : 0}))
            << "cause 0: unspecified from LTE, reason 0 from Wi-Fi";
        EXPECT_EQ(em(0, 1, 0, 0, nullptr, 4, &apn), Nothing(2)) << "no address";
        EXPECT_EQ(em(0, 1, 0, 0, &address16, 0, &apn), Nothing(2)) << "an address length of 0";
        EXPECT_EQ(em(0, 1, 0, 0, &address16, 4, nullptr), Nothing(2)) << "no APN";
        MapEmMessage missing(l2w ? kLteToWifiEm : kWifiToLteEm);
        EXPECT_NE(H().em(k, missing).result, 1) << "no fields";
        // Each translator takes the handover message of its own direction only. The other one
        // gives 0, not the 2 of a message that lacks an address or APN.
        EXPECT_EQ(H().em(k, MapEmMessage(l2w ? kWifiToLteEm : kLteToWifiEm)).result, 0) << "the other direction";
    }
}

TEST(WifiDpdIntervalEvent, ApSideAndImsApnOnly) {
    // A missing value is coded as -1000 minus the result, so 0 becomes -1000 and 2 becomes -1002.
    // This keeps it apart from real intervals, which may be negative, as -10 below.
    auto value = [](const mdmi_test::Outcome& out) -> long {
        if (out.result != 1) return -1000 - out.result;
        auto v = H().decode<WifiDpdIntervalEvent_t>(kpi::wifiDpdIntervalEvent, out);
        EXPECT_TRUE(v);
        return v ? v->interval : -2000;
    };
    // The interval is always set, so when a message is refused the APN is the reason.
    auto em = [](const std::string* apn, int64_t interval) {
        MapEmMessage m(kDpdIntervalEm);
        m.setInt("interval", interval);
        if (apn != nullptr) m.setBuf("apn[0]", Raw(*apn));
        return m;
    };
    // The name must equal "ims" in full up to its first NUL, in upper or lower case. The padded
    // form passes, while "imsx" is too long and "im" too short, so neither a prefix test nor a
    // plain comparison of all 6 bytes would do.
    const std::string ims("ims\0\0\0", 6), upper = "IMS", mixed = "iMs", internet = "internet", imsx = "imsx",
                      prefix = "im";
    EXPECT_EQ(value(H().ap(kpi::wifiDpdIntervalEvent, kDpdInterval, Record().u32(30))), 30);
    EXPECT_EQ(value(H().em(kpi::wifiDpdIntervalEvent, em(&ims, 30))), 30);
    // The 32-bit field is read as signed: 0xFFFFFFF6 is -10.
    EXPECT_EQ(value(H().ap(kpi::wifiDpdIntervalEvent, kDpdInterval, Record().u32(0xFFFFFFF6))), -10);
    EXPECT_EQ(value(H().em(kpi::wifiDpdIntervalEvent, em(&upper, 60))), 60);
    EXPECT_EQ(value(H().em(kpi::wifiDpdIntervalEvent, em(&mixed, 5))), 5);
    // The cast gives the null pointer the same type as the other entries, without which the list
    // has no single element type. Each of the four must give result 0, written as -1000.
    for (const std::string* apn : {&internet, &imsx, &prefix, static_cast<const std::string*>(nullptr)})
        EXPECT_EQ(value(H().em(kpi::wifiDpdIntervalEvent, em(apn, 30))), -1000) << (apn ? *apn : "no APN");
    {
        ScopedLogCapture logs;
        EXPECT_EQ(value(H().ap(kpi::wifiDpdIntervalEvent, kDpdInterval, Record(2).u32(30))), -1000);
        EXPECT_TRUE(logs.Contains(ANDROID_LOG_WARN, "wifiDpdIntervalEvent", "Not support APM_MSG_IMS_EPDG_DPD_INTERVAL v2"));
    }
    // The record ends after 2 of the 4 bytes of the interval, so no value may come out, not even
    // 30.
    EXPECT_NE(H().ap(kpi::wifiDpdIntervalEvent, kDpdInterval, Record().u16(30)).result, 1);
    // The APN is the accepted one, so only the absent interval can stop this message.
    MapEmMessage noInterval(kDpdIntervalEm);
    noInterval.setBuf("apn[0]", Raw(ims));
    EXPECT_NE(H().em(kpi::wifiDpdIntervalEvent, noInterval).result, 1);
}
