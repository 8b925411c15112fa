// Power save (19), DHCP failure (20), the DNS query event (packet message 11, through the DNS query
// classifier of the packet translators) and the NAT keep-alive event (packet message 7).
#include <cstdio>

#include "WifiDhcpFailureEvent.h"
#include "WifiNatKeepAliveEvent.h"
#include "WifiPowerSaveEvent.h"
#include "base/RecordReader.h"
#include "translators/common/PacketHelpers.h"
#include "translators/common/RefusedInput.h"
#include "translators/common/TimeStamp.h"
#include "translators/common/TranslatorForm.h"
#include "translators/common/TranslatorLog.h"
#include "translators/packets/PacketSubmit.h"
#include "translators/wifi/WifiNatt.h"

namespace {

using namespace mdmi::form;

constexpr uint32_t kPowerSave = 19, kDhcpFailure = 20, kWifiDns = 11, kNatKeepAlive = 7;
constexpr size_t kPowerSaveOn = 4, kDhcpCode = 4;
constexpr char kNatKeepAliveLabel[] = "APM_MSG_PKM_WIFI_NATT_KEEP_ALIVE";
constexpr char kNatTag[] = "wifiNatKeepAliveEvent";

// Another version does not say whether power save is on: it is logged and reports nothing, rather than a
// made-up "off".
bool FillPowerSave(Reader& r, WifiPowerSaveEvent_t& v) {
    if (r.version() != 1) {
        KPI_LOG(r.translator(), ANDROID_LOG_ERROR, "Not supported version = %d", r.version());
        return Refuse(r);
    }
    v = r.u8(kPowerSaveOn) != 0;
    return true;
}

// Code 0 of a version 1 message is a failed provisioning; any other code or version is reported as
// "unknown".
bool FillDhcpFailure(Reader& r, WifiDhcpFailureEvent_t& v) {
    bool provisioning = false;
    if (r.version() == 1) {
        provisioning = r.u32(kDhcpCode) == 0;
        if (!r.ok()) return false;
    } else {
        KPI_LOG(r.translator(), ANDROID_LOG_ERROR, "Not supported version = %d", r.version());
    }
    char text[128];
    const int n = std::snprintf(text, sizeof text, "%s", provisioning ? "provision fail" : "unknown");
    if (n < 0 || static_cast<size_t>(n) >= sizeof text) {
        KPI_LOG(r.translator(), ANDROID_LOG_ERROR, "Fail to write buffer!");
        return Refuse(r);
    }
    if (mdmi::SetOctets(v, text, static_cast<size_t>(n))) return true;
    KPI_LOG(r.translator(), ANDROID_LOG_ERROR, "OOM to calloc!");
    return r.fail();
}

}  // namespace

MDMI_VALUE(wifiPowerSaveEvent, WifiPowerSaveEvent_t, Ap(kPowerSave).anyVersion(), FillPowerSave)

MDMI_VALUE(wifiDhcpFailureEvent, WifiDhcpFailureEvent_t, Ap(kDhcpFailure).anyVersion(), FillDhcpFailure)

// The classifier makes the value: query or response, and whether the response failed.
MDMI_TRANSLATOR(wifiDnsQueryEvent) {
    if (!(CheckMsg(KPI_SOURCE_AP, kWifiDns) & 1)) return;
    submitWifiDnsOtaPacketWithPayload(kpiObj, GetTranslateDataVersion(), GetTranslateData(), GetTranslateDataLength(),
                                      mdmi::SubmitDescriptor(*this), m_result);
}

MDMI_TRANSLATOR(wifiNatKeepAliveEvent) {
    if (!(CheckMsg(KPI_SOURCE_AP, kNatKeepAlive) & 1)) return;
    KPI_LOG(*this, ANDROID_LOG_DEBUG, "%s", kNatKeepAliveLabel);
    submitWifiNattEvent(kNatKeepAliveLabel, kpiObj, GetTranslateData(), mdmi::SubmitDescriptor(*this), m_result);
}

// The packet time (milliseconds) as local calendar time. The record is read within the bytes the host
// delivered for the current translation.
MDMI_EXPORT void submitWifiNattEvent(const char*, KpiObj& kpiObj, const void* record, void* asnDescriptor, bool&) {
    if (record == nullptr) {
        TAG_LOG(kNatTag, ANDROID_LOG_ERROR, "Empty packet header");
        return;
    }
    const auto* descriptor = static_cast<const asn_TYPE_descriptor_t*>(asnDescriptor);
    if (descriptor == nullptr) return;
    RecordReader r = mdmi::DeliveredRecord(record);
    const uint64_t milliseconds = r.u64(mdmi::packet::kTime);
    if (!r.ok()) return;
    mdmi::CalendarTime t{};
    if (!mdmi::LocalCalendarTime(milliseconds, t)) {
        TAG_LOG(kNatTag, ANDROID_LOG_ERROR, "localtime(%lu) failed!", static_cast<unsigned long>(milliseconds / 1000));
        return;
    }
    mdmi::AsnValue<WifiNatKeepAliveEvent_t> v(descriptor);
    mdmi::SetTimeStamp(*v, t);
    v.encodeInto(kpiObj);
}
