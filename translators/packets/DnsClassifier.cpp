// The DNS query classifier: tells a DNS query from a response, and a failed response from a good one,
// in the packet of an AP-side packet record.
#include <android/log.h>

#include "WifiDnsQueryEvent.h"
#include "translators/common/AsnHelpers.h"
#include "translators/common/PacketHelpers.h"
#include "base/RecordReader.h"
#include "translators/packets/PacketSubmit.h"

namespace {

using namespace mdmi::packet;

constexpr const char* kTag = "wifiDnsQueryEvent";
constexpr uint16_t kUdp = 17, kTcp = 6;
constexpr size_t kUdpHeader = 8;
constexpr size_t kTcpDataOffset = 12;  // high nibble: header length in 32-bit words
constexpr size_t kTcpDnsLengthPrefix = 2;  // DNS over TCP puts the message length before each message
// The flags and response code end at byte 4 of the DNS header; the answer count, read only for a response
// with code 0, at byte 8.
constexpr size_t kDnsFlagsEnd = 4;

enum class Found { Header, UnknownProtocol, Outside };

// Finds the DNS header: after the IP header (header length field) and the UDP or TCP header.
Found FindDnsHeader(RecordReader& r, uint16_t& protocol, size_t& dns) {
    const int32_t ipHeader = r.s32(kHeaderLength);
    protocol = r.u16(kProtocol);
    if (!r.ok()) return Found::Outside;
    if (protocol != kUdp && protocol != kTcp) return Found::UnknownProtocol;
    // The header length is signed: it may point anywhere, but only inside the record is read.
    const int64_t at = static_cast<int64_t>(kPacket) + ipHeader;
    if (at < 0) return Found::Outside;
    const size_t transport = static_cast<size_t>(at);
    if (protocol == kUdp) {
        dns = transport + kUdpHeader;
    } else {
        const uint8_t offsetByte = r.u8(transport + kTcpDataOffset);
        if (!r.ok()) return Found::Outside;
        dns = transport + 4 * bits(offsetByte, 4, 7) + kTcpDnsLengthPrefix;
    }
    return r.has(dns, kDnsFlagsEnd) ? Found::Header : Found::Outside;
}

}  // namespace

MDMI_EXPORT void submitWifiDnsOtaPacketWithPayload(KpiObj& kpiObj, int, const void* record, unsigned,
                                                   void* asnDescriptor, bool& result) {
    if (record == nullptr) {
        __android_log_print(ANDROID_LOG_ERROR, kTag, "Empty DNS packet!");
        return;
    }
    const auto* descriptor = static_cast<const asn_TYPE_descriptor_t*>(asnDescriptor);
    if (descriptor == nullptr) return;
    mdmi::AsnValue<WifiDnsQueryEvent_t> v(descriptor);
    RecordReader r = mdmi::DeliveredRecord(record);
    uint16_t protocol = 0;
    size_t dns = 0;
    switch (FindDnsHeader(r, protocol, dns)) {
        case Found::UnknownProtocol:
            __android_log_print(ANDROID_LOG_ERROR, kTag, "Unexpected IP protocl = %u", protocol);
            result = true;
            return;
        case Found::Outside:
            __android_log_print(ANDROID_LOG_WARN, kTag, "DNS header lies outside the %zu-byte packet record",
                                r.size());
            return;
        case Found::Header:
            break;
    }
    const uint8_t flags = r.u8(dns + 2);
    const uint8_t responseCode = bits(r.u8(dns + 3), 0, 3);
    if (bits(flags, 7, 7) == 0) {
        v->messageType = WifiDnsQueryEvent__messageType_query;
    } else {
        v->messageType = WifiDnsQueryEvent__messageType_response;
        if (responseCode != 0) {
            v->responseFailed = 1;
        } else {
            const uint16_t answers = r.u16(dns + 6);
            if (!r.ok()) {
                __android_log_print(ANDROID_LOG_WARN, kTag, "DNS header lies outside the %zu-byte packet record",
                                    r.size());
                return;
            }
            if (answers == 0) v->responseFailed = 1;
        }
    }
    v.encodeInto(kpiObj);
}
