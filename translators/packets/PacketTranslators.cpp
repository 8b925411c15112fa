// The packet KPIs of the cellular and Wi-Fi bearers (AP-side packet messages), and the SIP and RTP
// messages the modem reports as EM messages.
#include <android/log.h>

#include <initializer_list>

#include "Pkt-DirectedMessage.h"
#include "RtpMessageReport.h"
#include "translators/common/PacketHelpers.h"
#include "translators/common/Translator.h"
#include "translators/packets/PacketSubmit.h"

namespace {

// The AP-side packet messages, by id; the labels appear in the submit functions' log lines.
const char* PacketLabel(uint32_t id) {
    static const char* const kLabels[] = {
        "",
        "APM_MSG_PKM_VOLTE_SIP",
        "APM_MSG_PKM_VOLTE_RTP",
        "APM_MSG_PKM_VOLTE_DNS",
        "APM_MSG_PKM_VOLTE_OTHERS",
        "APM_MSG_PKM_NONVOLTE_DNS",
        "APM_MSG_PKM_NONVOLTE_INTERNET",
        "APM_MSG_PKM_WIFI_NATT_KEEP_ALIVE",
        "APM_MSG_PKM_WIFI_ISAKMP",
        "APM_MSG_PKM_WIFI_SIP",
        "APM_MSG_PKM_WIFI_RTP",
        "APM_MSG_PKM_WIFI_DNS",
        "APM_MSG_PKM_WIFI_INTERNET",
    };
    return id < sizeof kLabels / sizeof kLabels[0] ? kLabels[id] : "";
}

using SubmitFn = void (*)(const char*, KpiObj&, const void*, int, void*, bool&);

// Tests every id in turn (no early exit) and submits the record of each one that matches.
void SubmitMatching(BaseTranslator& t, KpiObj& kpiObj, std::initializer_list<uint32_t> ids, SubmitFn submit,
                    const char* announceTag = nullptr) {
    for (uint32_t id : ids) {
        if (!(t.CheckMsg(KPI_SOURCE_AP, id) & 1)) continue;
        if (announceTag != nullptr) __android_log_print(ANDROID_LOG_DEBUG, announceTag, "%s", PacketLabel(id));
        submit(PacketLabel(id), kpiObj, t.GetTranslateData(), t.m_packetPayloadSize, mdmi::SubmitDescriptor(t),
               t.m_result);
    }
}

// Packet payloads are not reported on user builds.
bool RefusedOnUserLoad(BaseTranslator& t, const char* tag, const char* oid) {
    if (!t.isUserLoad()) return false;
    t.m_result = false;
    __android_log_print(ANDROID_LOG_DEBUG, tag, "Not support %s on user load!", oid);
    return true;
}

constexpr const char* kSipInfo = "MSG_ID_EM_IMC_SIP_INFO_IND";
constexpr const char* kRtpOtaMessage = "MSG_ID_EM_LTECSR_RTP_OTA_MSG_IND";
constexpr uint32_t kVolteRtp = 2;

// A SIP message of the bearer this translator owns ("rat_type" 0 cellular, 1 Wi-Fi).
void TranslateSip(BaseTranslator& t, KpiObj& kpiObj, int32_t ownedRat, const char* tag) {
    if (!(t.CheckEmMsg(kSipInfo) & 1)) return;
    mdmi::AsnValue<Pkt_DirectedMessage_t> v(t.asnDescriptor());
    const int32_t direction = t.GET_INT_("direction", false);
    const int32_t rat = t.GET_INT_("rat_type", false);
    if (rat != ownedRat) {
        t.SkipTranslate();
        return;
    }
    if (direction == 1) {
        v->direction = Pkt_Direction_downlink;
    } else if (direction == 0) {
        v->direction = Pkt_Direction_uplink;
    } else {
        __android_log_print(ANDROID_LOG_WARN, tag, "Unexpected direction %d", direction);
        t.SkipTranslate();
        return;
    }
    uint32_t rawLength = 0;
    const uint8_t* raw = t.GetRawData(rawLength);
    if (raw == nullptr) {
        __android_log_print(ANDROID_LOG_ERROR, tag, "Empty RAW DATA!");
        return;
    }
    size_t count = 0;
    if (!mdmi::PayloadCopyLength(static_cast<int32_t>(rawLength), t.m_packetPayloadSize, rawLength, count)) {
        __android_log_print(ANDROID_LOG_WARN, tag, "SIP message of %u bytes is too long", rawLength);
        return;
    }
    if (!mdmi::SetOctetsExact(v->message, raw, count)) {
        __android_log_print(ANDROID_LOG_ERROR, tag, "OOM");
        return;
    }
    v.encodeInto(kpiObj);
}

// The RTP packet of an EM message; "payload_len" bytes of the raw message, under the limit. False when
// the translation ends here.
bool TranslateRtpEm(BaseTranslator& t, KpiObj& kpiObj) {
    constexpr const char* tag = "rtpOtaMessage";
    mdmi::AsnValue<RtpMessageReport_t> v(t.asnDescriptor());
    v->direction = t.GET_INT_("dir", false);
    const int32_t payloadLength = t.GET_INT_("payload_len", false);
    uint32_t rawLength = 0;
    const uint8_t* raw = t.GetRawData(rawLength);
    if (raw == nullptr) {
        __android_log_print(ANDROID_LOG_ERROR, tag, "Empty RAW DATA!");
        return false;
    }
    size_t count = 0;
    if (!mdmi::PayloadCopyLength(payloadLength, t.m_packetPayloadSize, rawLength, count)) {
        __android_log_print(ANDROID_LOG_WARN, tag, "payload_len %d runs past the %u raw bytes", payloadLength,
                            rawLength);
        return false;
    }
    if (!mdmi::SetOctetsExact(v->message, raw, count)) return false;
    v.encodeInto(kpiObj);
    return true;
}

}  // namespace

MDMI_TRANSLATOR(ipOtaPacket) {
    for (uint32_t id : {1u, 2u, 3u, 4u, 5u, 6u}) {
        if (!(CheckMsg(KPI_SOURCE_AP, id) & 1)) continue;
        submitIpOtaPacketHeaderOnly(PacketLabel(id), kpiObj, GetTranslateDataVersion(), GetTranslateData(),
                                    GetTranslateDataLength(), m_packetPayloadSize, mdmi::SubmitDescriptor(*this),
                                    m_result);
    }
}

MDMI_TRANSLATOR(ipOtaPacketWithPayload) {
    if (RefusedOnUserLoad(*this, "ipOtaPacketWithPayload", "1.2.8.4.4")) return;
    SubmitMatching(*this, kpiObj, {1, 2, 3, 4, 5, 6}, submitIpOtaPacketWithPayload);
}

MDMI_TRANSLATOR(dnsOtaMessage) { SubmitMatching(*this, kpiObj, {3, 5}, submitDnsOtaPacketWithPayload); }

MDMI_TRANSLATOR(wifiIpOtaPacket) {
    SubmitMatching(*this, kpiObj, {7, 9, 8, 10, 11, 12}, submitWifiIpOtaPacketHeaderOnly);
}

MDMI_TRANSLATOR(wifiIpOtaPacketWithPayload) {
    if (RefusedOnUserLoad(*this, "wifiIpOtaPacketWithPayload", "1.5.2.4.4")) return;
    SubmitMatching(*this, kpiObj, {7, 8, 9, 10, 11, 12}, submitWifiIpOtaPacketWithPayload);
}

MDMI_TRANSLATOR(wifiIsakmpOtaMessage) {
    SubmitMatching(*this, kpiObj, {8}, submitWifIsakmpPacketWithPayload, "wifiIsakmpOtaMessage");
}

MDMI_TRANSLATOR(wifiDnsOtaMessage) {
    SubmitMatching(*this, kpiObj, {11}, submitWifiDnsOtaPacketWithPayload, "wifiDnsOtaMessage");
}

MDMI_TRANSLATOR(wifiRtpOtaMessage) { SubmitMatching(*this, kpiObj, {10}, submitWifiRtpOtaPacketHeader); }

MDMI_TRANSLATOR(sipOtaMessage) { TranslateSip(*this, kpiObj, 0, "sipOtaMessage"); }

MDMI_TRANSLATOR(wifiSipOtaMessage) { TranslateSip(*this, kpiObj, 1, "wifiSipOtaMessage"); }

// Serves the modem's RTP packets (EM) and the AP-side VoLTE RTP headers in one call.
MDMI_TRANSLATOR(rtpOtaMessage) {
    if ((CheckEmMsg(kRtpOtaMessage) & 1) && !TranslateRtpEm(*this, kpiObj)) return;
    if (CheckMsg(KPI_SOURCE_AP, kVolteRtp) & 1) {
        __android_log_print(ANDROID_LOG_DEBUG, "rtpOtaMessage", "%s", PacketLabel(kVolteRtp));
        submitRtpOtaPacketHeader(PacketLabel(kVolteRtp), kpiObj, GetTranslateData(), m_packetPayloadSize,
                                 mdmi::SubmitDescriptor(*this), m_result);
    }
}
