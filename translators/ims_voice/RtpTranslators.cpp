// RTP media quality: codec, packet loss, one-way delay, jitter and jitter buffer delay, from the AP-side
// reports (31 to 35) and the modem's EM messages, which carry the same facts with a 32-bit SSRC.
#include "RtpCodecValue.h"
#include "RtpJitterBufferDelayValue.h"
#include "RtpJitterValue.h"
#include "RtpOneWayDelayValue.h"
#include "RtpPacketLossValue.h"
#include "translators/ims_voice/ImsInputs.h"

namespace {

using namespace mdmi::form;
using mdmi::ims::Version1;

// AP-side RTP reports, version 1: 64-bit SSRC at 4, then 32-bit signed values at 12 and 16.
namespace rtp {
constexpr size_t kSsrc = 4, kFirst = 12, kSecond = 16;
}  // namespace rtp

// The AP-side rows of a report, read only in version 1.
template <typename T, size_t N>
auto ApRows(const Row<T> (&rows)[N], const char* message) {
    return [&rows, message](Reader& r, T& v) { return Version1(r, message) && FillRows(r, v, rows); };
}

constexpr Row<RtpCodecValue_t> kCodecAp[] = {{&RtpCodecValue_t::ssrc, U64(rtp::kSsrc)},
                                            {&RtpCodecValue_t::codecType, S32(rtp::kFirst)},
                                            {&RtpCodecValue_t::codecRate, S32(rtp::kSecond)}};
constexpr Row<RtpCodecValue_t> kCodecEm[] = {{&RtpCodecValue_t::ssrc, EmInt("ssrc")},
                                            {&RtpCodecValue_t::codecType, EmInt("codec_type")},
                                            {&RtpCodecValue_t::codecRate, EmInt("codec_rate")}};

constexpr Row<RtpPacketLossValue_t> kLossAp[] = {{&RtpPacketLossValue_t::ssrc, U64(rtp::kSsrc)},
                                                {&RtpPacketLossValue_t::lossCount, S32(rtp::kFirst)}};
constexpr Row<RtpPacketLossValue_t> kLossEm[] = {{&RtpPacketLossValue_t::ssrc, EmInt("ssrc")},
                                                {&RtpPacketLossValue_t::lossCount, EmInt("pkt_loss_count")}};

constexpr Row<RtpOneWayDelayValue_t> kDelayAp[] = {{&RtpOneWayDelayValue_t::ssrc, U64(rtp::kSsrc)},
                                                  {&RtpOneWayDelayValue_t::delay, S32(rtp::kFirst)}};

constexpr Row<RtpJitterValue_t> kJitterAp[] = {{&RtpJitterValue_t::ssrc, U64(rtp::kSsrc)},
                                              {&RtpJitterValue_t::jitter, S32(rtp::kFirst)}};
constexpr Row<RtpJitterValue_t> kJitterEm[] = {{&RtpJitterValue_t::ssrc, EmInt("ssrc")},
                                              {&RtpJitterValue_t::jitter, EmInt("jitter")}};

constexpr Row<RtpJitterBufferDelayValue_t> kBufferAp[] = {
    {&RtpJitterBufferDelayValue_t::ssrc, U64(rtp::kSsrc)},
    {&RtpJitterBufferDelayValue_t::sequenceNumber, S32(rtp::kFirst)},
    {&RtpJitterBufferDelayValue_t::delay, S32(rtp::kSecond)}};
constexpr Row<RtpJitterBufferDelayValue_t> kBufferEm[] = {
    {&RtpJitterBufferDelayValue_t::ssrc, EmInt("ssrc")},
    {&RtpJitterBufferDelayValue_t::sequenceNumber, EmInt("rtp_sn")},
    {&RtpJitterBufferDelayValue_t::delay, EmInt("jitter_buffer_delay")}};

// Codecs 1 and 2 are reported; any other is logged and refused.
template <typename AnyReader>
bool KnownCodec(AnyReader& r, const RtpCodecValue_t& v) {
    if (v.codecType == 1 || v.codecType == 2) return true;
    KPI_LOG(r.translator(), ANDROID_LOG_ERROR, "Unexpected codec = %d", static_cast<int>(v.codecType));
    return Refuse(r);
}

}  // namespace

MDMI_CHAIN(rtpCodec, RtpCodecValue_t, ClearResult,
           On(Ap(31).anyVersion(),
              [](Reader& r, RtpCodecValue_t& v) {
                  return Version1(r, "APM_MSG_IMS_RTP_CODEC") && FillRows(r, v, kCodecAp) && KnownCodec(r, v);
              }),
           On(Em("MSG_ID_EM_LTECSR_RTP_CODEC_IND"),
              [](EmReader& r, RtpCodecValue_t& v) { return FillRows(r, v, kCodecEm) && KnownCodec(r, v); }))

MDMI_CHAIN(rtpPacketLoss, RtpPacketLossValue_t, ClearResult,
           On(Ap(32).anyVersion(), ApRows(kLossAp, "APM_MSG_IMS_RTP_PACKET_LOSS")),
           On(Em("MSG_ID_EM_LTECSR_RTP_PACKET_LOSS_IND"), FromRows(kLossEm)))

// The modem has no one-way delay message. Another version reports nothing, as for the other RTP values,
// rather than a delay of 0 that was never measured.
MDMI_VALUE(rtpOneWayDelay, RtpOneWayDelayValue_t, Ap(33).anyVersion(),
           ApRows(kDelayAp, "APM_MSG_IMS_RTP_ONEWAY_DELAY"))

MDMI_CHAIN(rtpJitter, RtpJitterValue_t, ClearResult,
           On(Ap(34).anyVersion(), ApRows(kJitterAp, "APM_MSG_IMS_RTP_JITTER")),
           On(Em("MSG_ID_EM_LTECSR_RTP_JITTER_IND"), FromRows(kJitterEm)))

MDMI_CHAIN(rtpJitterBufferDelay, RtpJitterBufferDelayValue_t, ClearResult,
           On(Ap(35).anyVersion(), ApRows(kBufferAp, "APM_MSG_IMS_RTP_JITTER_BUFFER_DELAY")),
           On(Em("MSG_ID_EM_LTECSR_RTP_JITTER_BUFFER_DELAY_IND"), FromRows(kBufferEm)))
