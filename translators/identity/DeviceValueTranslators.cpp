// The values the plug-in makes itself (device name, MIB version), the roaming indicator and the AP-side
// test message.
#include <sys/system_properties.h>

#include <algorithm>
#include <cstring>

#include "DeviceName.h"
#include "MibVersion.h"
#include "RoamingIndicator.h"
#include "base/HexText.h"
#include "translators/common/DigitList.h"
#include "translators/common/TranslatorForm.h"
#include "translators/common/TranslatorLog.h"

using mdmi::AsnValue;

namespace {

constexpr uint32_t kRoamingMessage = 21;
// Meaningful only together with KPI_SOURCE_AP: deviceName also checks number 0, but for
// KPI_SOURCE_PLUGIN.
constexpr uint32_t kFooBarMessage = 0;

// The home and reference PLMNs of the roaming indicator are constant: MCC 0, 0, 1 with MNC 0, 1 (two
// digits) or 0, 0, 1 (three).
bool FillConstantPlmn(MCC_MNC_t& plmn, size_t mncDigits) {
    const long mcc[] = {0, 0, 1};
    // Only the first mncDigits entries are appended, so the middle one decides the form: for 2
    // digits the array is 0, 1, 1 and gives 0, 1; for 3 it is 0, 0, 1 and is used whole.
    const long mnc[] = {0, mncDigits == 3 ? 0 : 1, 1};
    return mdmi::AppendDigits(plmn.mcc.list, mcc, 3) && mdmi::AppendDigits(plmn.mnc.list, mnc, mncDigits);
}

}  // namespace

// The model name property; an empty one gives no value and tells the base nothing.
MDMI_TRANSLATOR(deviceName) {
    if (!(CheckMsg(KPI_SOURCE_PLUGIN, 0) & 1)) return;
    // Zero-filled, so the buffer is a terminated string for the tests and strlen() below.
    char model[PROP_VALUE_MAX] = {};
    const int length = __system_property_get("ro.product.model", model);
    if (length <= 0 || model[0] == '\0') return;
    AsnValue<DeviceName_t> v(asnDescriptor());
    if (!mdmi::SetOctets(*v, model, std::strlen(model))) return;
    v.encodeInto(kpiObj);
}

// A failed allocation is reported as nothing.
MDMI_VALUE(mibVersion, MibVersion_t, Plugin(1, Skip),
           [](Reader&, MibVersion_t& v) { return mdmi::SetText(v, "2.8.2"); })

// Roaming message (AP message 21, version 1).
class translator_class_MDMI_roamingIndicator : public BaseTranslator {
public:
    using BaseTranslator::BaseTranslator;

    // Checks source and version first, since the fixed offsets below hold for version 1 only, then
    // reads the whole record before building any value. A wrong version or bad record ends in
    // SkipTranslate(); a failed allocation only logs and returns, with nothing encoded.
    void TranslateEx(KpiObj& kpiObj) override {
        // Set on every call, even when the message turns out not to be the roaming one.
        m_roamingReportInterval = 1000;
        if (!(CheckMsg(KPI_SOURCE_AP, kRoamingMessage) & 1)) return;
        const int version = GetTranslateDataVersion();
        if (version != 1) {
            KPI_LOG(*this, ANDROID_LOG_ERROR, "Not supoprted version = %d", version);
            SkipTranslate();
            return;
        }
        RecordReader r(GetTranslateData(), GetTranslateDataLength());
        const uint32_t mustBeOne = r.u32(4);
        const uint8_t roamingByte = r.u8(8);
        const int32_t plmnSize = r.s32(9);
        const int32_t nameSize = r.s32(13);
        // Both sizes count one byte more than is used. Testing for a positive size before the cast
        // keeps zero or a negative size from becoming a huge unsigned length.
        const size_t plmnDigits = plmnSize > 0 ? static_cast<size_t>(plmnSize) - 1 : 0;
        const size_t nameLength = nameSize > 0 ? static_cast<size_t>(nameSize) - 1 : 0;
        // The MCC takes the first three digits and the MNC the next two, or three of six: only those are read.
        const size_t plmnRead = plmnDigits == 0 ? 0 : (plmnDigits == 6 ? 6 : 5);
        // The name's place depends on plmnDigits, not on the number of bytes read here: size 7
        // gives six digits at 17 to 22 and a name from 23; size 9 reads only 17 to 21, with the
        // name from 25.
        const uint8_t* plmn = r.bytes(17, plmnRead);
        const char* name = nameLength == 0 ? nullptr : reinterpret_cast<const char*>(r.bytes(17 + plmnDigits, nameLength));
        // One test covers all the reads above, so neither pointer may be used before it.
        if (!r.ok() || mustBeOne != 1) {
            SkipTranslate();
            return;
        }

        AsnValue<RoamingIndicator_t> v(asnDescriptor());
        // The byte is inverted: 0 means roaming, any other value means not roaming.
        v->isRoaming = roamingByte == 0 ? 1 : 0;
        if (nameLength > 0 && !mdmi::SetOctets(v->operatorName, name, nameLength)) {
            KPI_LOG(*this, ANDROID_LOG_ERROR, "OOM calloc failed!");
            return;
        }
        // Without serving digits servingPlmn stays as it was created, yet the two constant PLMNs
        // are still filled.
        const bool filled = (plmnDigits == 0 || mdmi::AppendPlmnCharacters(v->servingPlmn, plmn, plmnDigits)) &&
                            FillConstantPlmn(v->homePlmn, 2) && FillConstantPlmn(v->referencePlmn, 3);
        if (!filled) {
            KPI_LOG(*this, ANDROID_LOG_ERROR, "OOM for calloc MCC digit!");
            return;
        }
        // The cache slot is updated only after a successful encode, so a failed one leaves the
        // earlier entry in place.
        if (v.encodeInto(kpiObj)) StoreKpiObjCache(kpiObj, m_roamingCacheSlot);
    }

    // A query is answered with no value; the cached report is not consulted here.
    int Query(KpiObj&) override {
        SkipTranslate();
        return 0;
    }
};
MDMI_REGISTER_TRANSLATOR(roamingIndicator);

// AP-side test message: logged field by field, never a value.
MDMI_TRANSLATOR(fooBar) {
    (void)kpiObj;
    // A message that fails this check returns untouched; past it, every path reaches the
    // SkipTranslate() at the end.
    if (!(CheckMsg(KPI_SOURCE_AP, kFooBarMessage) & 1)) return;
    const uint32_t length = GetTranslateDataLength();
    RecordReader r(GetTranslateData(), length);
    KPI_LOG(*this, ANDROID_LOG_DEBUG, "Received APM_MSG_FOO_BAR, data_len = %d", static_cast<int>(length));
    if (KPI_LOG_ENABLED(*this, ANDROID_LOG_DEBUG))
        KPI_LOG(*this, ANDROID_LOG_DEBUG, "Payload: %s", mdmi_base::HexText(r.data(), r.size()).c_str());

    const int version = GetTranslateDataVersion();
    if (version == 1) {
        KPI_LOG(*this, ANDROID_LOG_DEBUG, "version=%d", version);
        // The fixed part is packed without padding, hence the u32 at 5, and ends at byte 44, where
        // the variable parts start.
        const uint8_t byteValue = r.u8(4);
        const uint32_t byteCount = r.u32(5);
        const bool boolValue = r.u8(9) != 0;
        const int16_t shortValue = r.s16(10);
        const int32_t intValue = r.s32(12);
        const float floatValue = r.f32(16);
        const int64_t longValue = r.s64(20);
        const double doubleValue = r.f64(28);
        const int32_t stringLength = r.s32(36);
        const int32_t listSize = r.s32(40);
        if (r.ok()) {
            KPI_LOG(*this, ANDROID_LOG_DEBUG,
                                "byte=%x, bool=%d, short=%hd, int=%d, float=%f, long=%ld, double=%lf", byteValue,
                                boolValue ? 1 : 0, shortValue, intValue, static_cast<double>(floatValue),
                                static_cast<long>(longValue), doubleValue);
            KPI_LOG(*this, ANDROID_LOG_DEBUG, "byteLen=%d, strLen=%d, listSize=%d",
                                static_cast<int>(byteCount), stringLength, listSize);
            KPI_LOG(*this, ANDROID_LOG_DEBUG, "Bytes:");
            // Each part is printed only when it lies inside the record.
            size_t at = 44;
            // A negative byte count leaves no known place for what follows.
            const bool placed = static_cast<int32_t>(byteCount) >= 0;
            if (placed && byteCount >= 1) {
                const uint8_t* bytes = r.bytes(at, byteCount);
                if (bytes != nullptr)
                    KPI_LOG(*this, ANDROID_LOG_DEBUG, "Payload: %s", mdmi_base::HexText(bytes, byteCount).c_str());
                at += byteCount;
            }
            // A zero or negative length takes up no room, so the list then starts at the same
            // offset.
            if (placed && r.ok() && stringLength >= 1) {
                const char* text = reinterpret_cast<const char*>(r.bytes(at, static_cast<size_t>(stringLength)));
                if (text != nullptr) KPI_LOG(*this, ANDROID_LOG_DEBUG, "String:%.*s", stringLength, text);
                at += static_cast<size_t>(stringLength);
            }
            // Items are 8 bytes, foo then bar. With 3 bytes and a 5-character string the list
            // starts at 44 + 3 + 5 = 52, so item 1 has foo at 60 and bar at 64. A listSize beyond
            // the record stops at the first failed read.
            for (int32_t i = 0; placed && r.ok() && i < listSize; ++i) {
                const int32_t foo = r.s32(at + 8 * static_cast<size_t>(i));
                const int32_t bar = r.s32(at + 8 * static_cast<size_t>(i) + 4);
                if (r.ok()) KPI_LOG(*this, ANDROID_LOG_DEBUG, "[%d]foo=%d, bar=%d", i, foo, bar);
            }
        }
    } else {
        KPI_LOG(*this, ANDROID_LOG_ERROR, "Not supoprted version = %d", version);
    }
    SkipTranslate();
}
