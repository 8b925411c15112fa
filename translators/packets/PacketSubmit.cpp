// The packet submit functions of the cellular and Wi-Fi packet KPIs.
#include "translators/packets/PacketSubmit.h"

#include <android/log.h>

#include "Pkt-DirectedMessage.h"
#include "Pkt-IpPacket.h"
#include "translators/common/AsnHelpers.h"
#include "translators/common/PacketHelpers.h"
#include "base/RecordReader.h"

namespace {

using namespace mdmi::packet;

// What sets one submit function apart from the others.
struct SubmitKind {
    const char* tag;         // the KPI's log tag
    size_t lengthField;      // kPacketLength (the whole packet) or kHeaderLength (the header only)
    bool checksIpVersion;    // IP packet values check and carry the IP version; RTP values do neither
};

constexpr SubmitKind kIpOtaPacket{"ipOtaPacket", kHeaderLength, true};
constexpr SubmitKind kIpOtaPacketWithPayload{"ipOtaPacketWithPayload", kPacketLength, true};
constexpr SubmitKind kDnsOtaMessage{"dnsOtaMessage", kPacketLength, true};
constexpr SubmitKind kRtpOtaMessage{"rtpOtaMessage", kHeaderLength, false};
constexpr SubmitKind kWifiIpOtaPacket{"wifiIpOtaPacket", kHeaderLength, true};
constexpr SubmitKind kWifiIpOtaPacketWithPayload{"wifiIpOtaPacketWithPayload", kPacketLength, true};
constexpr SubmitKind kWifiIsakmpOtaMessage{"wifiIsakmpOtaMessage", kPacketLength, true};
constexpr SubmitKind kWifiDnsOtaMessage{"wifiDnsOtaMessage", kPacketLength, true};
constexpr SubmitKind kWifiRtpOtaMessage{"wifiRtpOtaMessage", kHeaderLength, false};

struct PacketFields {
    long ipVersion = 0;
    long direction = 0;
    const uint8_t* bytes = nullptr;
    size_t count = 0;
};

// Reads and checks the record header and finds the bytes to copy. False when the record yields no value;
// the reason is logged and, for an unknown direction code, the result flag is set. Each field is read only
// when it lies inside the delivered record, in the order the checks come.
bool ReadPacketFields(const SubmitKind& kind, const char* label, RecordReader& r, int32_t limit, bool& result,
                      PacketFields& f) {
    const auto tooShort = [&] {
        __android_log_print(ANDROID_LOG_WARN, kind.tag, "%s: packet record of %zu bytes is too short", label,
                            r.size());
        return false;
    };
    if (kind.checksIpVersion) {
        if (!r.has(kIpVersion, 1)) return tooShort();
        const uint8_t version = r.u8(kIpVersion);
        if (version == 6) {
            f.ipVersion = Pkt_IpVersion_ipv6;
        } else if (version == 4) {
            f.ipVersion = Pkt_IpVersion_ipv4;
        } else {
            __android_log_print(ANDROID_LOG_WARN, kind.tag, "%s: invalid IP version %d", label, version);
            return false;
        }
    }
    if (!r.has(kDirection, 1)) return tooShort();
    const int8_t code = r.s8(kDirection);
    if (code == 1) {
        f.direction = Pkt_Direction_downlink;
    } else if (code == 2) {
        f.direction = Pkt_Direction_uplink;
    } else {
        __android_log_print(ANDROID_LOG_WARN, kind.tag, "%s: unexpected direction %d", label, code);
        result = true;
        return false;
    }
    if (!r.has(0, kPacket)) return tooShort();  // the length fields and the start of the packet bytes
    const int32_t length = static_cast<int32_t>(r.u32(kind.lengthField));
    const size_t captured = r.size() - kPacket;
    if (!mdmi::PayloadCopyLength(length, limit, captured, f.count)) {
        __android_log_print(ANDROID_LOG_WARN, kind.tag, "%s: copy of %d bytes runs past the %zu captured bytes",
                            label, mdmi::LimitedPayloadLength(length, limit), captured);
        return false;
    }
    f.bytes = r.bytes(kPacket, f.count);
    return true;
}

void SubmitIpPacket(const SubmitKind& kind, const char* label, KpiObj& kpiObj, const void* record, int limit,
                    void* asnDescriptor, bool& result) {
    const auto* descriptor = static_cast<const asn_TYPE_descriptor_t*>(asnDescriptor);
    if (descriptor == nullptr) return;
    mdmi::AsnValue<Pkt_IpPacket_t> v(descriptor);
    RecordReader r = mdmi::DeliveredRecord(record);
    PacketFields f;
    if (!ReadPacketFields(kind, label == nullptr ? "" : label, r, limit, result, f)) return;
    v->ipVersion = f.ipVersion;
    v->direction = f.direction;
    if (!mdmi::SetOctetsExact(v->packet, f.bytes, f.count)) {
        __android_log_print(ANDROID_LOG_ERROR, kind.tag, "OOM");
        return;
    }
    v.encodeInto(kpiObj);
}

void SubmitRtpPacket(const SubmitKind& kind, const char* label, KpiObj& kpiObj, const void* record, int limit,
                     void* asnDescriptor, bool& result) {
    const auto* descriptor = static_cast<const asn_TYPE_descriptor_t*>(asnDescriptor);
    if (descriptor == nullptr) return;
    mdmi::AsnValue<Pkt_DirectedMessage_t> v(descriptor);
    RecordReader r = mdmi::DeliveredRecord(record);
    PacketFields f;
    if (!ReadPacketFields(kind, label == nullptr ? "" : label, r, limit, result, f)) return;
    v->direction = f.direction;
    if (!mdmi::SetOctetsExact(v->message, f.bytes, f.count)) {
        __android_log_print(ANDROID_LOG_ERROR, kind.tag, "OOM");
        return;
    }
    v.encodeInto(kpiObj);
}

}  // namespace

MDMI_EXPORT void submitIpOtaPacketHeaderOnly(const char* label, KpiObj& kpiObj, int, const void* record, unsigned,
                                             int payloadSizeLimit, void* asnDescriptor, bool& result) {
    SubmitIpPacket(kIpOtaPacket, label, kpiObj, record, payloadSizeLimit, asnDescriptor, result);
}

MDMI_EXPORT void submitIpOtaPacketWithPayload(const char* label, KpiObj& kpiObj, const void* record,
                                              int payloadSizeLimit, void* asnDescriptor, bool& result) {
    SubmitIpPacket(kIpOtaPacketWithPayload, label, kpiObj, record, payloadSizeLimit, asnDescriptor, result);
}

MDMI_EXPORT void submitDnsOtaPacketWithPayload(const char* label, KpiObj& kpiObj, const void* record,
                                               int payloadSizeLimit, void* asnDescriptor, bool& result) {
    SubmitIpPacket(kDnsOtaMessage, label, kpiObj, record, payloadSizeLimit, asnDescriptor, result);
}

MDMI_EXPORT void submitRtpOtaPacketHeader(const char* label, KpiObj& kpiObj, const void* record,
                                          int payloadSizeLimit, void* asnDescriptor, bool& result) {
    SubmitRtpPacket(kRtpOtaMessage, label, kpiObj, record, payloadSizeLimit, asnDescriptor, result);
}

MDMI_EXPORT void submitWifiIpOtaPacketHeaderOnly(const char* label, KpiObj& kpiObj, const void* record,
                                                 int payloadSizeLimit, void* asnDescriptor, bool& result) {
    SubmitIpPacket(kWifiIpOtaPacket, label, kpiObj, record, payloadSizeLimit, asnDescriptor, result);
}

MDMI_EXPORT void submitWifiIpOtaPacketWithPayload(const char* label, KpiObj& kpiObj, const void* record,
                                                  int payloadSizeLimit, void* asnDescriptor, bool& result) {
    SubmitIpPacket(kWifiIpOtaPacketWithPayload, label, kpiObj, record, payloadSizeLimit, asnDescriptor, result);
}

MDMI_EXPORT void submitWifIsakmpPacketWithPayload(const char* label, KpiObj& kpiObj, const void* record,
                                                  int payloadSizeLimit, void* asnDescriptor, bool& result) {
    SubmitIpPacket(kWifiIsakmpOtaMessage, label, kpiObj, record, payloadSizeLimit, asnDescriptor, result);
}

MDMI_EXPORT void submitWifiDnsOtaPacketWithPayload(const char* label, KpiObj& kpiObj, const void* record,
                                                   int payloadSizeLimit, void* asnDescriptor, bool& result) {
    SubmitIpPacket(kWifiDnsOtaMessage, label, kpiObj, record, payloadSizeLimit, asnDescriptor, result);
}

MDMI_EXPORT void submitWifiRtpOtaPacketHeader(const char* label, KpiObj& kpiObj, const void* record,
                                              int payloadSizeLimit, void* asnDescriptor, bool& result) {
    SubmitRtpPacket(kWifiRtpOtaMessage, label, kpiObj, record, payloadSizeLimit, asnDescriptor, result);
}
