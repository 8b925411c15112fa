// sipRegistrationEvent, sipPublishEvent and sipSubscriptionEvent from the AP side and from the modem's SIP
// information messages.
#include <android/log.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SipPublishEvent.h"
#include "SipRegistrationEvent.h"
#include "SipSubscriptionEvent.h"
#include "mdmi_platform/log_capture.h"
#include "translators/common/KpiTypes.h"
#include "translators_ims_voice/ImsMessages.h"

using mdmi_platform::ScopedLogCapture;
using mdmi_test::PluginHarness;
using namespace ims_test;

namespace {

// Runs the three SIP event translators on AP-side records and on modem SIP messages and compares
// the decoded values. Small wrappers build the input, send it through the shared harness and
// reduce the outcome to a pair or to a Subscription, in which -1 marks "no value" and is followed
// by the result code. Publication and subscription inputs are judged one by one, but a
// registration depends on the request seen before it, so the steps of that test must run in their
// order.
PluginHarness& H() { return PluginHarness::Get(); }

// (member 1, member 2) of a registration or publication, or {-1, result} when no value came out.
template <typename T>
std::pair<long, long> Value(int kpiType, const mdmi_test::Outcome& out) {
    // The result code is kept because it tells how the input was refused: 0 when nothing was said,
    // 2 for a skip or a cleared result flag.
    if (out.result != 1) return {-1, out.result};
    auto v = H().decode<T>(kpiType, out);
    EXPECT_TRUE(v);
    // EXPECT_TRUE does not leave the function, so an undecodable value has to be caught before it
    // is used. The -2 matches no expected pair.
    if (!v) return {-2, -2};
    // The two types name their members differently. The branch is chosen at compile time, so the
    // members of the other type need not exist.
    if constexpr (std::is_same_v<T, SipRegistrationEvent_t>)
        return {v->registrationType, v->registrationFailed ? 1 : 0};
    else
        return {v->messageKind, v->failed ? 1 : 0};
}

std::pair<long, long> Registration(const MapEmMessage& em) {
    return Value<SipRegistrationEvent_t>(kpi::sipRegistrationEvent, H().em(kpi::sipRegistrationEvent, em));
}
std::pair<long, long> RegistrationAp(uint32_t type, uint32_t result, uint32_t version = 1) {
    return Value<SipRegistrationEvent_t>(
        kpi::sipRegistrationEvent,
        H().ap(kpi::sipRegistrationEvent, kSipRegistration, Record(version).u32(type).u32(result)));
}

// The mark is the "sos" at the end of the Contact header; it occurs nowhere else in this text.
const std::string kEmergencyRegister =
    "REGISTER sip:ims.example.org SIP/2.0\r\n"
    "Contact: <sip:alice@10.0.0.2:5060>;+sip.instance=\"<urn:gsma:imei:1>\";sos\r\n"
    "Call-ID: reg1@10.0.0.2\r\n\r\n";
// Has a Contact header but no "sos", so its response counts as an ordinary registration.
const std::string kRegister =
    "REGISTER sip:ims.example.org SIP/2.0\r\n"
    "Contact: <sip:alice@10.0.0.2:5060>\r\n\r\n";

// The expected pair for a refused input, in the form that Value() returns it.
constexpr std::pair<long, long> Nothing(int result) { return {-1, result}; }

}  // namespace

TEST(SipRegistrationEvent, ApSideResults) {
    EXPECT_EQ(RegistrationAp(0, 0), (std::pair<long, long>{0, 0}));
    EXPECT_EQ(RegistrationAp(1, 1), (std::pair<long, long>{1, 0}));
    struct Case {
        uint32_t type, result, version;
        std::string log;
    } refused[] = {
        {0, 0, 2, "Not support APM_MSG_IMS_SIP_REGISTRATION v2"},
        {2, 0, 1, "Unexpected registrationType = 2"},
        {0, 2, 1, "Unexpected registrationResult = 2"},
        {1, 0xFFFFFFFF, 1, "Unexpected registrationResult = -1"},
    };
    // The last case sends 0xFFFFFFFF and expects -1 in the log, so the result is printed as a
    // signed number.
    for (const auto& c : refused) {
        ScopedLogCapture logs;
        EXPECT_EQ(RegistrationAp(c.type, c.result, c.version), Nothing(0)) << c.log;
        EXPECT_TRUE(logs.Contains(ANDROID_LOG_WARN, "sipRegistrationEvent", c.log));
    }
}

// The emergency mark of a REGISTER request is kept for its response: the sequence runs in order.
TEST(SipRegistrationEvent, EmergencyMarkFromTheRequestToItsResponse) {
    // Each step builds on the mark left by the ones before it. A request gives no value itself but
    // decides the type of the next response: 2 with the mark, 1 without. A 200, 403 or 500 reports
    // and uses up the mark, while a 401 or message type 2 drops it without a report. A response of
    // another method in between leaves it alone, which is why the 500 after it still gives {2, 1}.
    // The search for "sos" runs from "Contact:" to the end of the message, so one in a later
    // header counts and one in the request line does not.
    struct Step {
        const char* what;
        MapEmMessage em;
        std::pair<long, long> value;
    } steps[] = {
        {"emergency REGISTER", SipRequest(0, kEmergencyRegister), Nothing(2)},
        {"its 200 OK", SipResponse(0, 200), {2, 0}},
        {"the mark is used once", SipResponse(0, 200), {1, 0}},
        {"ordinary REGISTER", SipRequest(0, kRegister), Nothing(2)},
        {"403", SipResponse(0, 403), {1, 1}},
        {"emergency REGISTER again", SipRequest(0, kEmergencyRegister), Nothing(2)},
        {"401 forgets the mark", SipResponse(0, 401), Nothing(2)},
        {"then 200", SipResponse(0, 200), {1, 0}},
        {"sos only before Contact:", SipRequest(0, "REGISTER sip:sos SIP/2.0\r\nContact: <sip:a@b>\r\n"), Nothing(2)},
        {"its 200", SipResponse(0, 200), {1, 0}},
        {"sos anywhere after Contact:", SipRequest(0, "REGISTER x\r\nContact: <sip:a@b>\r\nX-Note: sos"), Nothing(2)},
        {"another method keeps the mark", SipResponse(11, 200), Nothing(0)},
        {"its 500", SipResponse(0, 500), {2, 1}},
        {"emergency REGISTER, third time", SipRequest(0, kEmergencyRegister), Nothing(2)},
        {"message type 2 forgets the mark", Sip(0, 2), Nothing(2)},
        {"then 200", SipResponse(0, 200), {1, 0}},
        {"a request without its message", Sip(0, 0), Nothing(2)},
        {"Contact: cut at the end of the message", SipRequest(0, "REGISTER x\r\nConta"), Nothing(2)},
        {"then 200", SipResponse(0, 200), {1, 0}},
    };
    // After a failure the loop goes on with whatever mark was left, so later failures may only
    // follow from the first one.
    for (const auto& s : steps) EXPECT_EQ(Registration(s.em), s.value) << s.what;
}

TEST(SipPublishEvent, ApSideAndEmInputsGiveTheSameValues) {
    auto ap = [](uint32_t result, uint32_t version = 1) {
        return Value<SipPublishEvent_t>(kpi::sipPublishEvent,
                                        H().ap(kpi::sipPublishEvent, kSipPublish, Record(version).u32(result)));
    };
    auto em = [](const MapEmMessage& m) {
        return Value<SipPublishEvent_t>(kpi::sipPublishEvent, H().em(kpi::sipPublishEvent, m));
    };
    // These literals fix the AP-side values; the modem responses below are compared with them, 200
    // with result 0 and 480 with result 1.
    EXPECT_EQ(ap(0), (std::pair<long, long>{2, 0}));
    EXPECT_EQ(ap(1), (std::pair<long, long>{2, 1}));
    EXPECT_EQ(ap(2), (std::pair<long, long>{1, 0}));
    EXPECT_EQ(em(SipResponse(11, 200)), ap(0));
    EXPECT_EQ(em(SipResponse(11, 480)), ap(1));
    // A 401 is neither a success nor a failure here, so it gives no value at all.
    EXPECT_EQ(em(SipResponse(11, 401)), Nothing(2));
    EXPECT_EQ(em(SipRequest(11, "PUBLISH sip:a SIP/2.0\r\n")), Nothing(2));
    EXPECT_EQ(em(Sip(11, 2)), Nothing(2));
    EXPECT_EQ(em(SipResponse(9, 200)), Nothing(0)) << "another method";
    struct Case {
        uint32_t result, version;
        int priority;
        std::string log;
    } refused[] = {
        {0, 2, ANDROID_LOG_WARN, "Not support APM_MSG_IMS_SIP_PUBLISH v2"},
        {3, 1, ANDROID_LOG_ERROR, "Unexpected publishResult = 3"},
    };
    // An unknown result is logged as an error here, whereas the registration and subscription
    // translators log theirs as a warning.
    for (const auto& c : refused) {
        ScopedLogCapture logs;
        EXPECT_EQ(ap(c.result, c.version), Nothing(0)) << c.log;
        EXPECT_TRUE(logs.Contains(c.priority, "sipPublishEvent", c.log));
    }
    // The version is followed by only 2 of the 4 bytes of the result.
    EXPECT_NE(H().ap(kpi::sipPublishEvent, kSipPublish, Record().u16(0)).result, 1) << "record cut";
}

namespace {

// The decoded event in comparable form. When no value came out, kind is -1 and failed holds the
// result code instead.
struct Subscription {
    long kind;
    std::vector<std::string> events;
    int failed;
    bool operator==(const Subscription& o) const {
        return kind == o.kind && events == o.events && failed == o.failed;
    }
};
// Lets a failed comparison print its values. The quotes tell one empty event type from an empty
// list.
std::ostream& operator<<(std::ostream& os, const Subscription& s) {
    os << '{' << s.kind << ", [";
    for (const auto& e : s.events) os << '"' << e << "\" ";
    return os << "], " << s.failed << '}';
}

Subscription SubscriptionOf(const mdmi_test::Outcome& out) {
    if (out.result != 1) return {-1, {}, out.result};
    auto v = H().decode<SipSubscriptionEvent_t>(kpi::sipSubscriptionEvent, out);
    EXPECT_TRUE(v);
    if (!v) return {-2, {}, -2};
    Subscription s{v->messageKind, {}, v->failed ? 1 : 0};
    // Copies the event types in their decoded order, which the comparison depends on.
    for (int i = 0; i < v->eventTypes.list.count; ++i) s.events.push_back(mdmi_test::Text(*v->eventTypes.list.array[i]));
    return s;
}

// A length of -1 stands for the real size of the text. Any other length is written as given while
// the text still goes in whole, so the two can disagree; -3 is written as 0xFFFFFFFD.
std::vector<uint8_t> SubscriptionAp(uint32_t result, const std::string& text, int64_t length = -1,
                                    uint32_t version = 1) {
    return Record(version).u32(result).u32(static_cast<uint32_t>(length == -1 ? text.size() : length)).text(text);
}

}  // namespace

// Event types are reported for result 0 alone: results 1 and 2 carry the same text but give an
// empty list. A value runs to the next "Event: " or to the declared length, and CR LF is kept as
// part of it. With length 15, the 7 characters of the header leave 8 for "presence". With length
// 14 the second header is cut to "Eve" and becomes part of the first value, "reg Eve".
TEST(SipSubscriptionEvent, ApSideResultsAndEventTypes) {
    struct Case {
        const char* what;
        std::vector<uint8_t> record;
        Subscription value;
    } cases[] = {
        {"two event types", SubscriptionAp(0, "Event: regEvent: dialog"), {2, {"reg", "dialog"}, 0}},
        {"each value runs to the next header", SubscriptionAp(0, "Event: reg\r\nEvent: dialog"),
         {2, {"reg\r\n", "dialog"}, 0}},
        {"the text ends at its length", SubscriptionAp(0, "Event: presenceEvent: x", 15), {2, {"presence"}, 0}},
        {"a header cut by the length is not one", SubscriptionAp(0, "Event: reg Event: dialog", 14), {2, {"reg Eve"}, 0}},
        {"no header", SubscriptionAp(0, "Expires: 600"), {2, {}, 0}},
        {"an empty value", SubscriptionAp(0, "Event: "), {2, {""}, 0}},
        {"failure", SubscriptionAp(1, "Event: reg"), {2, {}, 1}},
        {"request", SubscriptionAp(2, "Event: reg"), {1, {}, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SubscriptionOf(H().ap(kpi::sipSubscriptionEvent, kSipSubscription, c.record)), c.value) << c.what;
    // A zero or negative length is not a refusal: the event is still reported, without event types
    // and with a warning.
    for (int64_t length : {0, -3}) {
        ScopedLogCapture logs;
        EXPECT_EQ(SubscriptionOf(H().ap(kpi::sipSubscriptionEvent, kSipSubscription, SubscriptionAp(0, "", length))),
                  (Subscription{2, {}, 0}));
        EXPECT_TRUE(logs.Contains(ANDROID_LOG_WARN, "sipSubscriptionEvent", "Empty eventTypes"));
    }
    // An empty log means that no message is checked. The text "Event: reg" has 10 characters, so a
    // length of 11 is just one too many, while 0x7FFFFFFF is the largest positive 32-bit length.
    struct Refusal {
        const char* what;
        std::vector<uint8_t> record;
        std::string log;
    } refused[] = {
        {"version 2", SubscriptionAp(0, "Event: reg", -1, 2), "Not support APM_MSG_IMS_SIP_SUBSCRIPTION v2"},
        {"result 3", SubscriptionAp(3, "Event: reg"), "Unexpected subscriptionResult = 3"},
        {"a text longer than the record", SubscriptionAp(0, "Event: reg", 11), ""},
        {"a text of 0x7FFFFFFF characters", SubscriptionAp(0, "Event: reg", 0x7FFFFFFF), ""},
    };
    for (const auto& r : refused) {
        ScopedLogCapture logs;
        auto out = H().ap(kpi::sipSubscriptionEvent, kSipSubscription, r.record);
        // Compared with "not 1" because the refusals are told in different ways: silently for
        // version and result, by a skip for a text past the record.
        EXPECT_NE(out.result, 1) << r.what;
        if (!r.log.empty()) {
            EXPECT_TRUE(logs.Contains(ANDROID_LOG_WARN, "sipSubscriptionEvent", r.log)) << r.what;
        }
    }
}

// In a modem request a value ends at CR LF, which is not part of it, unlike on the AP side. If the
// last value lacks its CR LF, the whole message is refused, even though "reg" before it was
// complete. An "Event" cut before its colon is no header, so that request is reported with an
// empty list. A lone CR ends nothing, which makes "reg\rEvent: x" a single value. Responses give
// kind 0 and no event types.
TEST(SipSubscriptionEvent, EmRequestsAndResponses) {
    struct Case {
        const char* what;
        MapEmMessage em;
        Subscription value;
    } cases[] = {
        {"request with two event types",
         SipRequest(9, "SUBSCRIBE sip:alice@ims.example.org SIP/2.0\r\nEvent: reg\r\nEvent: dialog\r\n\r\n"),
         {2, {"reg", "dialog"}, 0}},
        {"request without events", SipRequest(9, "SUBSCRIBE sip:a SIP/2.0\r\n"), {2, {}, 0}},
        {"an event value without its CR LF", SipRequest(9, "SUBSCRIBE x\r\nEvent: reg\r\nEvent: dia"), {-1, {}, 0}},
        {"a CR without LF does not end the value", SipRequest(9, "Event: reg\rEvent: x\r\n"), {2, {"reg\rEvent: x"}, 0}},
        {"Event: cut at the end of the message", SipRequest(9, "SUBSCRIBE x\r\nEvent"), {2, {}, 0}},
        {"request without its message", Sip(9, 0), {-1, {}, 0}},
        {"200", SipResponse(9, 200), {0, {}, 0}},
        {"480", SipResponse(9, 480), {0, {}, 1}},
        {"401", SipResponse(9, 401), {-1, {}, 2}},
        {"message type 2", Sip(9, 2), {-1, {}, 2}},
        {"another method", SipResponse(11, 480), {-1, {}, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SubscriptionOf(H().em(kpi::sipSubscriptionEvent, c.em)), c.value) << c.what;
}
