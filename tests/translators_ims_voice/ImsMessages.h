// Inputs of the IMS and voice translator tests: the AP-side message ids and records, the EM message names,
// and SIP messages as the modem hands them over (raw bytes, no terminator).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "EmMessage.h"
#include "support/PluginHarness.h"

namespace ims_test {

using mdmi_test::Bytes;

// AP-side message ids.
constexpr uint32_t kCallEvent = 22, kCallStateChange = 23, kEmergencyStatistics = 24, kLteToWifi = 25,
                   kWifiToLte = 26, kDpdInterval = 27, kSipRegistration = 28, kSipPublish = 29,
                   kSipSubscription = 30, kRtpCodec = 31, kRtpPacketLoss = 32, kRtpOneWayDelay = 33,
                   kRtpJitter = 34, kRtpJitterBufferDelay = 35;

constexpr const char* kSipInfo = "MSG_ID_EM_IMC_SIP_INFO_IND";
constexpr const char* kImsCallInfo = "MSG_ID_EM_IMC_CALL_INFO_IND";
constexpr const char* kCsCallInfo = "MSG_ID_EM_CC_CALL_INFO_IND";
constexpr const char* kRatInfo = "MSG_ID_EM_L4C_MDMI_RAT_INFO_IND";
constexpr const char* kLteToWifiEm = "MSG_ID_EM_DDM_L2WHO_EVENT_IND";
constexpr const char* kWifiToLteEm = "MSG_ID_EM_DDM_W2LHO_EVENT_IND";
constexpr const char* kDpdIntervalEm = "MSG_ID_EM_WO_DPD_INTERVAL_INFO_IND";

// An AP-side record: the version, then the fields as given.
inline Bytes Record(uint32_t version = 1) { return Bytes().u32(version); }

// The SIP message as raw bytes, exactly as long as the text.
inline std::vector<uint8_t> Raw(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

inline std::vector<uint8_t> Prefix(const std::vector<uint8_t>& v, size_t n) {
    return std::vector<uint8_t>(v.begin(), v.begin() + std::min(n, v.size()));
}

// A SIP information message of the modem.
inline MapEmMessage Sip(int method, int type, int responseCode = 0, const std::string* raw = nullptr) {
    MapEmMessage em(kSipInfo);
    em.setInt("direction", 0).setInt("rat_type", 0).setInt("sip_method", method).setInt("sip_msg_type", type);
    em.setInt("response_code", responseCode);
    if (raw != nullptr) em.setRaw(Raw(*raw));
    return em;
}
inline MapEmMessage SipRequest(int method, const std::string& raw) { return Sip(method, 0, 0, &raw); }
inline MapEmMessage SipResponse(int method, int code, const std::string& raw = "SIP/2.0 200 OK\r\n") {
    return Sip(method, 1, code, &raw);
}

}  // namespace ims_test
