// The three KPIs of the Wi-Fi information message (16): the connection information, its HLOS twin that
// only logs, and the internet connection status kept across messages.
#include <cstdio>
#include <iterator>

#include "WifiInformation.h"
#include "WifiInternetConnectionStatus.h"
#include "translators/common/RefusedInput.h"
#include "translators/common/TranslatorForm.h"
#include "translators/common/TranslatorLog.h"
#include "translators/common/Utf8Text.h"

namespace {

using namespace mdmi::form;

constexpr uint32_t kWifiInfo = 16;

// Wi-Fi information (16), version 1: four values, then the lengths of eleven texts (below 1: absent) and
// the present texts one after the other.
namespace info {
constexpr size_t kInternetStatus = 4, kFrequency = 8, kNetworkId = 12, kSignalLevel = 16, kTextLengths = 17,
                 kTexts = 61;
}  // namespace info

// Members of the texts S1 to S11, in their order in the record.
UTF8String_t WifiInformation_t::*const kTextMembers[] = {
    &WifiInformation_t::ssid,         &WifiInformation_t::bssid,      &WifiInformation_t::ipAddress,
    &WifiInformation_t::macAddress,   &WifiInformation_t::gatewayAddress, &WifiInformation_t::dnsAddress,
    &WifiInformation_t::securityType, &WifiInformation_t::subnetMask, &WifiInformation_t::ipv6Address,
    &WifiInformation_t::capabilities, &WifiInformation_t::countryCode,
};

bool Unsupported(Reader& r) {
    KPI_LOG(r.translator(), ANDROID_LOG_ERROR, "Not supported version = %d", r.version());
    return Refuse(r);
}

// A number carried as decimal text.
template <typename N>
bool SetDecimal(Reader& r, UTF8String_t& s, const char* format, N value) {
    char text[128];
    const int n = std::snprintf(text, sizeof text, format, value);
    if (n < 0 || static_cast<size_t>(n) >= sizeof text) {
        KPI_LOG(r.translator(), ANDROID_LOG_ERROR, "Fail to sprintf!");
        return Refuse(r);
    }
    if (mdmi::SetOctets(s, text, static_cast<size_t>(n))) return true;
    KPI_LOG(r.translator(), ANDROID_LOG_ERROR, "OOM to calloc!");
    return r.fail();
}

bool FillInformation(Reader& r, WifiInformation_t& v) {
    if (r.version() != 1) return Unsupported(r);
    v.internetStatus = r.s32(info::kInternetStatus);
    if (!SetDecimal(r, v.frequency, "%d", r.s32(info::kFrequency)) ||
        !SetDecimal(r, v.networkId, "%d", r.s32(info::kNetworkId)) ||
        !SetDecimal(r, v.signalLevel, "%u", static_cast<unsigned>(r.u8(info::kSignalLevel))))
        return false;
    size_t at = info::kTexts;
    for (size_t i = 0; i < std::size(kTextMembers); ++i) {
        const int32_t length = r.s32(info::kTextLengths + 4 * i);
        if (length < 1) continue;
        const uint8_t* text = r.bytes(at, static_cast<size_t>(length));
        if (text == nullptr) return false;  // a text past the record
        if (!mdmi::SetUtf8Text(v.*kTextMembers[i], text, static_cast<size_t>(length))) {
            KPI_LOG(r.translator(), ANDROID_LOG_ERROR, "OOM to calloc!");
            return r.fail();
        }
        at += static_cast<size_t>(length);
    }
    return true;
}

// The last network id (V12; negative: not connected) and internet status (V4) of a version 1 message,
// kept for the life of the process; another version reports from them.
int32_t g_lastNetworkId = -99;
int32_t g_lastInternetStatus = 0;

bool FillConnectionStatus(Reader& r, WifiInternetConnectionStatus_t& v) {
    if (r.version() == 1) {
        const int32_t networkId = r.s32(info::kNetworkId);
        const int32_t internetStatus = r.s32(info::kInternetStatus);
        if (!r.ok()) return false;
        g_lastNetworkId = networkId;
        g_lastInternetStatus = internetStatus;
    } else {
        KPI_LOG(r.translator(), ANDROID_LOG_ERROR, "Not supported version = %d", r.version());
    }
    if (g_lastNetworkId < 0) {
        v.present = WifiInternetConnectionStatus_PR_notConnected;
        v.choice.notConnected = 0;
    } else {
        v.present = WifiInternetConnectionStatus_PR_connected;
        v.choice.connected = g_lastInternetStatus;
    }
    return true;
}

}  // namespace

MDMI_VALUE(wifiInfo, WifiInformation_t, Ap(kWifiInfo).anyVersion(), FillInformation)

MDMI_VALUE(wifiInternetConnectionStatus, WifiInternetConnectionStatus_t, Ap(kWifiInfo).anyVersion(),
           FillConnectionStatus)

// Logs the message and never reports a value.
MDMI_TRANSLATOR(wifiInfoHLOS) {
    (void)kpiObj;  // never a value
    if (!(CheckMsg(KPI_SOURCE_AP, kWifiInfo) & 1)) return;
    KPI_LOG(*this, ANDROID_LOG_DEBUG, "Received APM_MSG_WIFI_INFO, data_len = %d",
            static_cast<int>(GetTranslateDataLength()));
    const int version = GetTranslateDataVersion();
    if (version != 1) KPI_LOG(*this, ANDROID_LOG_ERROR, "Not supported version = %d", version);
    SkipTranslate();
}
