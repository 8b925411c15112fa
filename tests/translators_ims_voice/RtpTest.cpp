// The five RTP media quality KPIs: AP-side reports and, where the modem has one, its EM message carrying the
// same facts.
#include <android/log.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RtpCodecValue.h"
#include "RtpJitterBufferDelayValue.h"
#include "RtpJitterValue.h"
#include "RtpOneWayDelayValue.h"
#include "RtpPacketLossValue.h"
#include "mdmi_platform/log_capture.h"
#include "translators/common/KpiTypes.h"
#include "translators_ims_voice/ImsMessages.h"

using mdmi_platform::ScopedLogCapture;
using mdmi_test::PluginHarness;
using namespace ims_test;

namespace {

// Runs the RTP translators on AP-side records and modem messages that carry the same numbers and
// compares what comes out. kKinds describes each KPI with its ids, names and modem fields; Ap()
// and Em() build the two inputs, the harness runs the translator, and Decode() turns the resulting
// trap into a plain list of numbers. The refusal test walks the same table, so a new entry there
// is also checked for version, cut record and missing field.
PluginHarness& H() { return PluginHarness::Get(); }

using Members = std::vector<long>;

// The decoded members in order; empty when no value came out.
Members Decode(int kpiType, const mdmi_test::Outcome& out) {
    // An empty list means that nothing was reported, while -99 below means that a value was
    // reported but could not be decoded. Neither equals an expected list, so both fail the
    // comparison and can be told apart in the output.
    if (out.result != 1) return {};
    // The value must also be sent under the translator's own OID. A mismatch is recorded, but
    // decoding goes on.
    EXPECT_EQ(out.trap.oidText, H().translator(kpiType)->objId()->text);
    switch (kpiType) {
        case kpi::rtpCodec: {
            auto v = H().decode<RtpCodecValue_t>(kpiType, out);
            return v ? Members{v->ssrc, v->codecType, v->codecRate} : Members{-99};
        }
        case kpi::rtpPacketLoss: {
            auto v = H().decode<RtpPacketLossValue_t>(kpiType, out);
            return v ? Members{v->ssrc, v->lossCount} : Members{-99};
        }
        case kpi::rtpOneWayDelay: {
            auto v = H().decode<RtpOneWayDelayValue_t>(kpiType, out);
            return v ? Members{v->ssrc, v->delay} : Members{-99};
        }
        case kpi::rtpJitter: {
            auto v = H().decode<RtpJitterValue_t>(kpiType, out);
            return v ? Members{v->ssrc, v->jitter} : Members{-99};
        }
        // Stands for rtpJitterBufferDelay. A further KPI type needs its own case above, or it
        // would be decoded as this type.
        default: {
            auto v = H().decode<RtpJitterBufferDelayValue_t>(kpiType, out);
            return v ? Members{v->ssrc, v->sequenceNumber, v->delay} : Members{-99};
        }
    }
}

struct Kind {
    int kpiType;
    uint32_t id;
    const char* message;  // the AP message name in the version warning
    const char* em;       // null: no EM input
    // In the order of the AP-side record, SSRC first, so that one list of numbers can fill both
    // inputs.
    std::vector<const char*> fields;
};
// The tests below use entry 0 as the codec and entry 3 as the jitter, so new entries belong at the
// end.
const Kind kKinds[] = {
    {kpi::rtpCodec, kRtpCodec, "APM_MSG_IMS_RTP_CODEC", "MSG_ID_EM_LTECSR_RTP_CODEC_IND", {"ssrc", "codec_type", "codec_rate"}},
    {kpi::rtpPacketLoss, kRtpPacketLoss, "APM_MSG_IMS_RTP_PACKET_LOSS", "MSG_ID_EM_LTECSR_RTP_PACKET_LOSS_IND",
     {"ssrc", "pkt_loss_count"}},
    {kpi::rtpOneWayDelay, kRtpOneWayDelay, "APM_MSG_IMS_RTP_ONEWAY_DELAY", nullptr, {}},
    {kpi::rtpJitter, kRtpJitter, "APM_MSG_IMS_RTP_JITTER", "MSG_ID_EM_LTECSR_RTP_JITTER_IND", {"ssrc", "jitter"}},
    {kpi::rtpJitterBufferDelay, kRtpJitterBufferDelay, "APM_MSG_IMS_RTP_JITTER_BUFFER_DELAY",
     "MSG_ID_EM_LTECSR_RTP_JITTER_BUFFER_DELAY_IND", {"ssrc", "rtp_sn", "jitter_buffer_delay"}},
};

// An AP-side record: 64-bit SSRC, then the 32-bit values.
std::vector<uint8_t> Ap(uint64_t ssrc, const std::vector<int32_t>& values, uint32_t version = 1) {
    Bytes b = Record(version).u64(ssrc);
    // The cast keeps the bit pattern of negative values: -1 is written as 0xFFFFFFFF and must come
    // back as -1.
    for (int32_t v : values) b.u32(static_cast<uint32_t>(v));
    return b;
}

// Needs a kind with a modem message, so not rtpOneWayDelay, whose name is null.
MapEmMessage Em(const Kind& k, const std::vector<int64_t>& values) {
    MapEmMessage em(k.em);
    // Stops at the shorter of the two lists. Passing fewer values than fields is how the refusal
    // test leaves the last field out.
    for (size_t i = 0; i < k.fields.size() && i < values.size(); ++i) em.setInt(k.fields[i], values[i]);
    return em;
}

}  // namespace

// Checks both inputs against the same literal, including the ends of the 32-bit range.
// rtpOneWayDelay has no modem message and is checked in the next test.
TEST(Rtp, ApSideAndEmInputsGiveTheSameValues) {
    struct Case {
        int kpiType;
        uint64_t ssrc;
        std::vector<int32_t> values;
        Members value;
    } cases[] = {
        {kpi::rtpCodec, 0x11223344, {1, 12200}, {0x11223344, 1, 12200}},
        {kpi::rtpCodec, 7, {2, -1}, {7, 2, -1}},
        {kpi::rtpPacketLoss, 0x11223344, {17}, {0x11223344, 17}},
        {kpi::rtpPacketLoss, 1, {INT32_MIN}, {1, INT32_MIN}},
        {kpi::rtpJitter, 0x7FFFFFFF, {40}, {0x7FFFFFFF, 40}},
        {kpi::rtpJitterBufferDelay, 99, {4711, 60}, {99, 4711, 60}},
        {kpi::rtpJitterBufferDelay, 0, {-1, INT32_MAX}, {0, -1, INT32_MAX}},
    };
    for (const auto& c : cases) {
        // The search result is used without a check for the end, so the KPI type of a case must be
        // in kKinds.
        const Kind& k = *std::find_if(std::begin(kKinds), std::end(kKinds), [&](const Kind& x) { return x.kpiType == c.kpiType; });
        EXPECT_EQ(Decode(c.kpiType, H().ap(c.kpiType, k.id, Ap(c.ssrc, c.values))), c.value) << k.message;
        // The modem message takes the SSRC as its first field: the first case becomes {0x11223344,
        // 1, 12200} for ssrc, codec_type and codec_rate.
        std::vector<int64_t> em{static_cast<int64_t>(c.ssrc)};
        em.insert(em.end(), c.values.begin(), c.values.end());
        EXPECT_EQ(Decode(c.kpiType, H().em(c.kpiType, Em(k, em))), c.value) << k.em;
    }
}

TEST(Rtp, SsrcWidthsOfTheTwoInputs) {
    // The AP side carries a 64-bit SSRC; the EM fields are 32-bit and sign-extended.
    EXPECT_EQ(Decode(kpi::rtpJitter, H().ap(kpi::rtpJitter, kRtpJitter, Ap(0x1122334455667788ull, {3}))),
              (Members{0x1122334455667788L, 3}));
    // 0x88776655 does not fit a signed 32-bit value, so it is expected back as -2005440939, not as
    // 2289526357.
    EXPECT_EQ(Decode(kpi::rtpJitter, H().em(kpi::rtpJitter, Em(kKinds[3], {0x88776655, -3}))),
              (Members{static_cast<int32_t>(0x88776655u), -3}));
    EXPECT_EQ(Decode(kpi::rtpOneWayDelay, H().ap(kpi::rtpOneWayDelay, kRtpOneWayDelay, Ap(5, {150}))), (Members{5, 150}));
}

TEST(Rtp, Refusals) {
    for (const Kind& k : kKinds) {
        ScopedLogCapture logs;
        // Two values are enough for the longest record, so the version 2 is the one thing wrong
        // here.
        auto out = H().ap(k.kpiType, k.id, Ap(1, {1, 2}, 2));
        // rtpOneWayDelay too: a zero delay it did not read would be reported as measured.
        EXPECT_EQ(out.result, 0) << k.message;
        EXPECT_TRUE(logs.Contains(ANDROID_LOG_WARN, H().translator(k.kpiType)->kpiName(),
                                  std::string("Not support ") + k.message + " v2"));
        // The version takes 4 bytes, the SSRC 8 and the first value 4, which makes 16. Cutting at
        // 15 therefore breaks the first value, and the record is too short even for the kinds that
        // read a single one.
        EXPECT_NE(H().ap(k.kpiType, k.id, Prefix(Ap(1, {1, 2}), 15)).result, 1) << k.message << ": record cut";
        if (k.em != nullptr) {
            // One value fewer than there are fields leaves out the last field. The null check
            // above also keeps the empty field list of rtpOneWayDelay away from this subtraction,
            // which would wrap around.
            std::vector<int64_t> values(k.fields.size() - 1, 1);
            EXPECT_NE(H().em(k.kpiType, Em(k, values)).result, 1) << k.em << ": a field missing";
        }
    }
    // Codecs 1 and 2 are accepted in the first test; these are the values next to them and a
    // negative one. Both inputs must refuse with the same error text.
    for (int32_t codec : {0, 3, -1}) {
        ScopedLogCapture logs;
        EXPECT_EQ(H().ap(kpi::rtpCodec, kRtpCodec, Ap(1, {codec, 0})).result, 0);
        EXPECT_EQ(H().em(kpi::rtpCodec, Em(kKinds[0], {1, codec, 0})).result, 0);
        const auto lines = logs.Take();
        // One line from the AP side and one from the modem message. The exact count also catches a
        // translator that logs twice or adds another line.
        ASSERT_EQ(lines.size(), 2u) << codec;
        for (const auto& l : lines) {
            EXPECT_EQ(l.priority, ANDROID_LOG_ERROR);
            EXPECT_EQ(l.tag, "rtpCodec");
            EXPECT_EQ(l.text, "Unexpected codec = " + std::to_string(codec));
        }
    }
    // A modem message that belongs to another RTP KPI must not give a one-way delay.
    EXPECT_EQ(H().em(kpi::rtpOneWayDelay, MapEmMessage("MSG_ID_EM_LTECSR_RTP_JITTER_IND")).result, 0);
}
