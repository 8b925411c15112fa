// IP, RLC and PDCP throughput per direction: the record's sample / 1000 with the wall-clock time (UTC) of
// the translation; the RLC and PDCP reports also carry the last position of the AP-side location message.
#include <android/log.h>

#include <cstdint>
#include <cstring>

#include "PdcpThroughputObject.h"
#include "RlcThroughputObject.h"
#include "ThroughputObject.h"
#include "translators/common/TimeStamp.h"
#include "translators/common/TranslatorForm.h"
#include "translators/common/TranslatorLog.h"

namespace {

using namespace mdmi::form;

constexpr uint32_t kLocationMessage = 15;  // "APM_MSG_LOCATION_MESSAGE"
constexpr size_t kSampleAt = 4;

// A failed time conversion yields nothing (SkipTranslate()).
bool FillIpThroughput(Reader& r, ThroughputObject_t& v) {
    v.throughput = static_cast<long>(r.u32(kSampleAt) / 1000);
    mdmi::CalendarTime now;
    if (!mdmi::UtcNow(now)) return false;
    mdmi::SetTimeStamp(v.timestamp, now);
    return true;
}

// The last position of the location message (data version 1). Each RLC and PDCP throughput translator
// keeps its own, in static storage: it stays for the life of the library, across finalize and
// initialize; `valid` is set by the first position taken and never cleared.
struct LastPosition {
    double latitude, longitude, altitude;
    bool valid;
};

LastPosition g_rlcDownlinkPosition, g_rlcUplinkPosition, g_pdcpDownlinkPosition, g_pdcpUplinkPosition;

struct LocatedThroughput {
    uint16_t record;
    size_t samples;  // u32 samples from offset 4, added before use
    const char* tag;
    const char* locationVersionLine;
    const char* recordVersionLine;
    LastPosition* position;
};

constexpr LocatedThroughput kRlcDownlink = {0x7086, 3, "rlcThroughputDl", "Not supported version = %d",
                                            "Not supported version = %d, ICD_EL2_RLC_THROUGHPUT_DL",
                                            &g_rlcDownlinkPosition};
constexpr LocatedThroughput kRlcUplink = {0x7087, 1, "rlcThroughputUl",
                                          "Not supported version = %d, APM_MSG_LOCATION_MESSAGE",
                                          "Not supported version = %d, ICD_EL2_RLC_THROUGHPUT_UL",
                                          &g_rlcUplinkPosition};
constexpr LocatedThroughput kPdcpDownlink = {0x708B, 1, "pdcpThroughputDl", "Not supported version = %d",
                                             "Not supported version = %d, ICD_EL2_PDCP_THROUGHPUT_DL",
                                             &g_pdcpDownlinkPosition};
constexpr LocatedThroughput kPdcpUplink = {0x708C, 1, "pdcpThroughputUL", "Not supported version = %d",
                                           "Not supported version = %d, ICD_EL2_PDCP_THROUGHPUT_UL",
                                           &g_pdcpUplinkPosition};

// The location message: three doubles in the host's byte order at 16, 24 and 32. It yields no value of
// its own; a message too short for the three keeps the last position.
void TakePosition(BaseTranslator& t, const LocatedThroughput& k) {
    const int version = t.GetTranslateDataVersion();
    if (version != 1) {
        TAG_LOG(k.tag, ANDROID_LOG_ERROR, k.locationVersionLine, version);
        return;
    }
    RecordReader m(t.GetTranslateData(), t.GetTranslateDataLength());
    const double latitude = m.f64(16), longitude = m.f64(24), altitude = m.f64(32);
    if (m.ok()) *k.position = {latitude, longitude, altitude, true};
    t.SkipTranslate();
}

// An 8-byte octet string holding the double most significant byte first.
bool SetBigEndian(OCTET_STRING_t& s, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * (7 - i)));
    return mdmi::ReplaceOctets(s, bytes, sizeof bytes, sizeof bytes);
}

void TranslateLocated(BaseTranslator& t, KpiObj& kpiObj, const LocatedThroughput& k) {
    if (t.CheckMsg(KPI_SOURCE_AP, kLocationMessage) & 1) TakePosition(t, k);

    const uint8_t* data = nullptr;
    size_t length = 0;
    switch (Select(t, Record(k.record).anyVersion(), data, length)) {
        case Selected::NotMine: return;
        case Selected::Nothing: t.SkipTranslate(); return;
        case Selected::Body: break;
    }
    const int version = t.GetICDVersion();
    if (version != 1) {
        TAG_LOG(k.tag, ANDROID_LOG_ERROR, k.recordVersionLine, version);
        return;
    }
    // The samples are added in 64 bits: three full 32-bit samples would wrap around in 32.
    RecordReader r(data, length);
    uint64_t sample = 0;
    for (size_t i = 0; i < k.samples; ++i) sample += r.u32(kSampleAt + 4 * i);
    mdmi::CalendarTime now;
    if (!r.ok() || !mdmi::UtcNow(now)) {
        t.SkipTranslate();
        return;
    }

    mdmi::AsnValue<RlcThroughputObject_t> v(t.asnDescriptor());
    mdmi::SetTimeStamp(v->timestamp, now);
    v->throughput = static_cast<long>(sample / 1000);
    if (k.position->valid) {
        v->location.present = Tput_Location_PR_position;
        Tput_Position_t& p = v->location.choice.position;
        if (!SetBigEndian(p.latitude, k.position->latitude)) {
            TAG_LOG(k.tag, ANDROID_LOG_ERROR, "OOM to calloc latitude buf");
            return;
        }
        if (!SetBigEndian(p.longitude, k.position->longitude)) {
            TAG_LOG(k.tag, ANDROID_LOG_ERROR, "OOM to calloc longitude buf");
            return;
        }
        if (!SetBigEndian(p.altitude, k.position->altitude)) {
            TAG_LOG(k.tag, ANDROID_LOG_ERROR, "OOM to calloc altitude buf");
            return;
        }
    } else {
        v->location.present = Tput_Location_PR_noPosition;
    }
    v.encodeInto(kpiObj);
}

}  // namespace

MDMI_VALUE(ipThroughputDL, ThroughputObject_t, Record(0x7090, Skip), FillIpThroughput)
MDMI_VALUE(ipThroughputUL, ThroughputObject_t, Record(0x7091, Skip), FillIpThroughput)

MDMI_TRANSLATOR(rlcThroughputDL) { TranslateLocated(*this, kpiObj, kRlcDownlink); }
MDMI_TRANSLATOR(rlcThroughputUL) { TranslateLocated(*this, kpiObj, kRlcUplink); }
MDMI_TRANSLATOR(pdcpThroughputDL) { TranslateLocated(*this, kpiObj, kPdcpDownlink); }
MDMI_TRANSLATOR(pdcpThroughputUL) { TranslateLocated(*this, kpiObj, kPdcpUplink); }
