// The exported packet submit functions, the DNS query classifier and the hex dumps.
//
// A submit function turns one AP-side packet record into an MDMI packet value: IP version and direction
// from the record header, then the captured bytes (the whole packet or its header) under the payload size
// limit. The record is read only within the bytes the host delivered for the current translation.
//
// Packet record (packed, little-endian):
//   11 u8   direction code: 1 gives downlink (2), 2 gives uplink (1)
//   12 u8   IP version: 4 or 6
//   13 u16  IP protocol number (17 UDP, 6 TCP)
//   15 u64  packet time, milliseconds
//   27 u32  packet length: bytes the payload-carrying values copy
//   31 u32  header length: bytes the header-only values copy; also the offset of the transport header
//   47 ...  the packet, starting with the IP header
#pragma once

#include <cstdint>

#include "BaseTranslator.h"
#include "KpiObj.h"
#include "mdmi_platform/export.h"

namespace mdmi {
namespace packet {
constexpr size_t kDirection = 11, kIpVersion = 12, kProtocol = 13, kTime = 15, kPacketLength = 27,
                 kHeaderLength = 31, kPacket = 47;
}  // namespace packet

// The descriptor argument of the submit functions: the translator's own ASN.1 descriptor.
inline void* SubmitDescriptor(const BaseTranslator& t) {
    return const_cast<asn_TYPE_descriptor_t*>(t.asnDescriptor());
}
}  // namespace mdmi

// The version and length arguments are not used.
MDMI_EXPORT void submitIpOtaPacketHeaderOnly(const char* label, KpiObj& kpiObj, int version, const void* record,
                                             unsigned length, int payloadSizeLimit, void* asnDescriptor,
                                             bool& result);
MDMI_EXPORT void submitIpOtaPacketWithPayload(const char* label, KpiObj& kpiObj, const void* record,
                                              int payloadSizeLimit, void* asnDescriptor, bool& result);
MDMI_EXPORT void submitDnsOtaPacketWithPayload(const char* label, KpiObj& kpiObj, const void* record,
                                               int payloadSizeLimit, void* asnDescriptor, bool& result);
MDMI_EXPORT void submitRtpOtaPacketHeader(const char* label, KpiObj& kpiObj, const void* record,
                                          int payloadSizeLimit, void* asnDescriptor, bool& result);
MDMI_EXPORT void submitWifiIpOtaPacketHeaderOnly(const char* label, KpiObj& kpiObj, const void* record,
                                                 int payloadSizeLimit, void* asnDescriptor, bool& result);
MDMI_EXPORT void submitWifiIpOtaPacketWithPayload(const char* label, KpiObj& kpiObj, const void* record,
                                                  int payloadSizeLimit, void* asnDescriptor, bool& result);
MDMI_EXPORT void submitWifIsakmpPacketWithPayload(const char* label, KpiObj& kpiObj, const void* record,
                                                  int payloadSizeLimit, void* asnDescriptor, bool& result);
MDMI_EXPORT void submitWifiDnsOtaPacketWithPayload(const char* label, KpiObj& kpiObj, const void* record,
                                                   int payloadSizeLimit, void* asnDescriptor, bool& result);
MDMI_EXPORT void submitWifiRtpOtaPacketHeader(const char* label, KpiObj& kpiObj, const void* record,
                                              int payloadSizeLimit, void* asnDescriptor, bool& result);

// The DNS query classifier: a WifiDnsQueryEvent (query or response, and whether the response failed) from
// the DNS packet of a record. The int and unsigned arguments are not used.
MDMI_EXPORT void submitWifiDnsOtaPacketWithPayload(KpiObj& kpiObj, int version, const void* record,
                                                   unsigned length, void* asnDescriptor, bool& result);

// Hex dumps: two upper-case digits per byte. printPayload logs "Payload: %s" (debug, tag "fooBar");
// printBufHex hands the text to the caller, who frees it (null when out of memory).
MDMI_EXPORT void printPayload(unsigned char* data, unsigned length);
MDMI_EXPORT unsigned char* printBufHex(unsigned char* data, unsigned length, unsigned char** out);
