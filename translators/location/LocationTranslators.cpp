// Location fixes and the SUPL counts and messages of the AP-side location stack (AP messages 15, 13 and
// 14, version 1), and the LPP message counts of the modem (EM). Log lines are errors under the KPI's name.
#include "LocationResult2D.h"
#include "LppStatistics.h"
#include "SuplMessage.h"
#include "SuplStatistics.h"
#include "translators/common/TranslatorForm.h"
#include "translators/common/TranslatorLog.h"

namespace {

using namespace mdmi::form;

constexpr uint32_t kLocationMessage = 15;  // "APM_MSG_LOCATION_MESSAGE"
constexpr uint32_t kSuplStatistics = 13;
constexpr uint32_t kSuplMessage = 14;

// True for a record of version 1; any other is logged with `text` (a format taking the version).
bool VersionOne(Reader& r, const char* text) {
    if (r.version() == 1) return true;
    KPI_LOG(r.translator(), ANDROID_LOG_ERROR, text, r.version());
    return false;
}

// A coordinate: the 8 bytes of the little-endian double, most significant byte first.
bool SetCoordinate(OCTET_STRING_t& s, const uint8_t* littleEndian) {
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = littleEndian[7 - i];
    return mdmi::SetOctets(s, bytes, sizeof bytes);
}

// "1 the 32-bit values at 4, 8, … 36"
constexpr Row<SuplStatistics_t> kSuplCounts[] = {
    {&SuplStatistics_t::numSuplInit, S32(4)},      {&SuplStatistics_t::numSuplStart, S32(8)},
    {&SuplStatistics_t::numSuplResponse, S32(12)}, {&SuplStatistics_t::numSuplPosInit, S32(16)},
    {&SuplStatistics_t::numSuplPos, S32(20)},      {&SuplStatistics_t::numSuplEnd, S32(24)},
    {&SuplStatistics_t::numSuplAuthReq, S32(28)},  {&SuplStatistics_t::numSuplAuthResp, S32(32)},
    {&SuplStatistics_t::numSuplSetInit, S32(36)},
};

// Member 1 is 1; members 2 and 3 the latitude at 16 and the longitude at 24.
bool FillLocation(Reader& r, LocationResult2D_t& v) {
    const uint8_t* latitude = r.bytes(16, 8);
    const uint8_t* longitude = r.bytes(24, 8);
    if (!r.ok()) return false;
    v.fixResult = 1;
    if (!SetCoordinate(v.latitude, latitude)) {
        KPI_LOG(r.translator(), ANDROID_LOG_ERROR, "OOM to calloc latitude buf");
        return false;
    }
    if (!SetCoordinate(v.longitude, longitude)) {
        KPI_LOG(r.translator(), ANDROID_LOG_ERROR, "OOM to calloc longitude buf");
        return false;
    }
    return true;
}

}  // namespace

// Another version is logged and tells the base nothing; a record short of the coordinates or a failed
// buffer is skipped.
MDMI_TRANSLATOR(locationFixResult) {
    using namespace ::mdmi::form;
    const uint8_t* data = nullptr;
    size_t length = 0;
    if (Select(*this, Ap(kLocationMessage).anyVersion(), data, length) != Selected::Body) return;
    const int version = GetTranslateDataVersion();
    if (version != 1) {
        KPI_LOG(*this, ANDROID_LOG_ERROR, "Not supported version = %d", version);
        return;
    }
    bool failed = false;
    Reader r(*this, data, length, &failed, version);
    mdmi::AsnValue<LocationResult2D_t> v(asnDescriptor());
    if (FillLocation(r, *v))
        v.encodeInto(kpiObj);
    else
        SkipTranslate();
}

MDMI_VALUE(suplStatistics, SuplStatistics_t, Ap(kSuplStatistics, Skip).anyVersion(),
           [](Reader& r, SuplStatistics_t& v) {
               return VersionOne(r, "Not supoprted version = %d") && FillRows(r, v, kSuplCounts);
           })

// "a 32-bit signed value at 4, a 32-bit signed length N at 8, and N message bytes from 12"
MDMI_VALUE(suplMessage, SuplMessage_t, Ap(kSuplMessage, Skip).anyVersion(), [](Reader& r, SuplMessage_t& v) {
    if (!VersionOne(r, "Not supported version = %d")) return false;
    v.messageType = r.s32(4);
    const int32_t n = r.s32(8);
    if (!r.ok()) return false;
    if (n <= 0) {
        KPI_LOG(r.translator(), ANDROID_LOG_ERROR, "Empty SUPL message, skip!");
        return false;
    }
    const uint8_t* message = r.bytes(12, static_cast<size_t>(n));
    if (message == nullptr) return false;
    if (mdmi::SetOctets(v.message, message, static_cast<size_t>(n))) return true;
    KPI_LOG(r.translator(), ANDROID_LOG_ERROR, "OOM");
    return r.fail();
})

MDMI_ICD_MEMBERS(lppStatistics, LppStatistics_t, Em("MSG_ID_EM_LPP_MSG_STATUS_STATISTICS_IND", Skip),
                 {&LppStatistics_t::numRequest, EmInt("numRequest")},
                 {&LppStatistics_t::numRequestLocationInfoAndAck, EmInt("numRequestLocationInfoAndAck")},
                 {&LppStatistics_t::numRequestLocationInfo, EmInt("numRequestLocationInfo")},
                 {&LppStatistics_t::numProvide, EmInt("numProvide")},
                 {&LppStatistics_t::numProvideLocationInfoAndAck, EmInt("numProvideLocationInfoAndAck")},
                 {&LppStatistics_t::numProvideLocationInfo, EmInt("numProvideLocationInfo")})
