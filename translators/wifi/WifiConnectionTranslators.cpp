// The Wi-Fi connection events of the connection information message (18): association, re-association,
// disconnection, authentication and de-authentication. Each translator takes only its own event code; any
// other code, and any other version, is skipped.
#include "WiFiAuthenticationEvent.h"
#include "WiFiDeAuthenticationEvent.h"
#include "WiFiReAssociationEvent.h"
#include "WifiAssociationEvent.h"
#include "WifiDisconnectionEvent.h"
#include "translators/common/TranslatorForm.h"
#include "translators/common/TranslatorLog.h"
#include "translators/common/Utf8Text.h"

namespace {

using namespace mdmi::form;

constexpr Input kConnectionInfo = Ap(18, Skip).anyVersion();

// Connection information (18), version 1: event code, value E, the lengths T1 and T2 of two texts (signed;
// below 1: empty), then the texts.
namespace connection {
constexpr size_t kEvent = 4, kValue = 8, kFirstLength = 12, kSecondLength = 16, kTexts = 20;
enum Event : uint32_t { Association = 0, ReAssociation = 1, Disconnection = 2, Authentication = 3,
                        DeAuthentication = 4 };
}  // namespace connection

// What a connection event translator reports: its event code, whether it announces the message, and
// where the two texts and E go (null: not reported; E either as a flag or as a signed number).
template <typename T>
struct ConnectionEvent {
    connection::Event event;
    bool announces;
    UTF8String_t T::*first;
    UTF8String_t T::*second;
    BOOLEAN_t T::*succeeded;
    long T::*reason;
};

constexpr ConnectionEvent<WifiAssociationEvent_t> kAssociation{
    connection::Association, false, &WifiAssociationEvent_t::ssid, &WifiAssociationEvent_t::bssid,
    &WifiAssociationEvent_t::succeeded, nullptr};
constexpr ConnectionEvent<WiFiReAssociationEvent_t> kReAssociation{
    connection::ReAssociation, false, &WiFiReAssociationEvent_t::ssid, &WiFiReAssociationEvent_t::bssid,
    &WiFiReAssociationEvent_t::succeeded, nullptr};
constexpr ConnectionEvent<WifiDisconnectionEvent_t> kDisconnection{
    connection::Disconnection, true, &WifiDisconnectionEvent_t::ssid, &WifiDisconnectionEvent_t::bssid, nullptr,
    &WifiDisconnectionEvent_t::reasonCode};
constexpr ConnectionEvent<WiFiAuthenticationEvent_t> kAuthentication{
    connection::Authentication, true, &WiFiAuthenticationEvent_t::ssid, nullptr,
    &WiFiAuthenticationEvent_t::succeeded, nullptr};
constexpr ConnectionEvent<WiFiDeAuthenticationEvent_t> kDeAuthentication{
    connection::DeAuthentication, true, &WiFiDeAuthenticationEvent_t::ssid, nullptr, nullptr,
    &WiFiDeAuthenticationEvent_t::reasonCode};

size_t TextLength(int32_t length) { return length < 1 ? 0 : static_cast<size_t>(length); }

bool CopyText(Reader& r, UTF8String_t& s, size_t at, size_t length) {
    const uint8_t* text = r.bytes(at, length);
    if (text == nullptr) return false;  // past the record
    if (mdmi::SetUtf8Text(s, text, length)) return true;
    KPI_LOG(r.translator(), ANDROID_LOG_ERROR, "OOM to calloc!");
    return r.fail();
}

template <typename T>
bool FillConnectionEvent(const ConnectionEvent<T>& e, Reader& r, T& v) {
    if (e.announces)
        KPI_LOG(r.translator(), ANDROID_LOG_DEBUG, "Received APM_MSG_WIFI_CONNECTION_INFO, data_len = %d",
                static_cast<int>(r.size()));
    if (r.version() != 1) {
        KPI_LOG(r.translator(), ANDROID_LOG_ERROR, "Not supported version = %d", r.version());
        return false;
    }
    if (r.u32(connection::kEvent) != e.event) return false;
    const uint32_t value = r.u32(connection::kValue);
    const size_t first = TextLength(r.s32(connection::kFirstLength));
    if (!r.ok() || !CopyText(r, v.*e.first, connection::kTexts, first)) return false;
    if (e.second != nullptr &&
        !CopyText(r, v.*e.second, connection::kTexts + first, TextLength(r.s32(connection::kSecondLength))))
        return false;
    if (e.succeeded != nullptr) v.*e.succeeded = value != 0;
    if (e.reason != nullptr) v.*e.reason = static_cast<int32_t>(value);
    return true;
}

}  // namespace

MDMI_VALUE(wifiAssociationEvent, WifiAssociationEvent_t, kConnectionInfo,
           [](Reader& r, WifiAssociationEvent_t& v) { return FillConnectionEvent(kAssociation, r, v); })
MDMI_VALUE(wifiReAssociationEvent, WiFiReAssociationEvent_t, kConnectionInfo,
           [](Reader& r, WiFiReAssociationEvent_t& v) { return FillConnectionEvent(kReAssociation, r, v); })
MDMI_VALUE(wifiDisconnectionEvent, WifiDisconnectionEvent_t, kConnectionInfo,
           [](Reader& r, WifiDisconnectionEvent_t& v) { return FillConnectionEvent(kDisconnection, r, v); })
MDMI_VALUE(wifiAuthenticationEvent, WiFiAuthenticationEvent_t, kConnectionInfo,
           [](Reader& r, WiFiAuthenticationEvent_t& v) { return FillConnectionEvent(kAuthentication, r, v); })
MDMI_VALUE(wifiDeAuthenticationEvent, WiFiDeAuthenticationEvent_t, kConnectionInfo,
           [](Reader& r, WiFiDeAuthenticationEvent_t& v) { return FillConnectionEvent(kDeAuthentication, r, v); })
