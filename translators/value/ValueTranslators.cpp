// The LTE serving cell identity values, the values the plug-in makes itself, the roaming indicator and
// the AP-side test message.
#include <android/log.h>
#include <sys/system_properties.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "BandIndicator.h"
#include "Bandwidth.h"
#include "CellId.h"
#include "DeviceName.h"
#include "Earfcn.h"
#include "MCC-MNC.h"
#include "MibVersion.h"
#include "RoamingIndicator.h"
#include "TrackingAreaCode.h"
#include "translators/common/IcdInput.h"
#include "translators/common/Translator.h"

using mdmi::AsnValue;
using mdmi::Nothing;

namespace {

// Trap and message numbers this unit matches: the ICD record behind the serving cell values, and
// the two AP messages read by roamingIndicator and fooBar.
constexpr uint16_t kServingCellRecord = 0x7100;
constexpr uint32_t kRoamingMessage = 21;
constexpr uint32_t kFooBarMessage = 0;

// Serving cell record fields (version 1).
namespace cell {
// Byte offsets from the start of the record body. The byte at kMustBeZero gates every serving cell
// value: any content but 0 makes each of these translators report nothing.
constexpr size_t kMustBeZero = 1, kBand = 2, kMcc = 8, kMnc = 10, kMncDigits = 12, kDlBandwidth = 13,
                 kUlBandwidth = 14, kTrackingArea = 18, kDlEarfcn = 20, kUlEarfcn = 24, kCellIdentity = 28;
}

// A version 1 serving cell record, bounded by the bytes delivered.
bool ServingCellBody(BaseTranslator& t, Nothing via, RecordReader& body) {
    // via is handed on for the case where no body is obtained. Callers pick the one that matches
    // their own handling of a bad field: those passing Skip call SkipTranslate, those passing
    // ClearResult set m_result to false.
    return mdmi::IcdBody(t, TRAP_TYPE_ICD_RECORD, kServingCellRecord, 1, via, body);
}

// T must be the C type that the translator's own ASN.1 descriptor describes, since the descriptor
// comes from t and not from T. The outcome of the encoding is not passed back.
template <typename T>
void EncodeInteger(BaseTranslator& t, KpiObj& kpiObj, long value) {
    AsnValue<T> v(t.asnDescriptor());
    *v = value;
    v.encodeInto(kpiObj);
}

// A serving cell field reported as one integer unless it holds its not-available value.
struct CellField {
    size_t offset;
    unsigned width;  // bytes
    // Compared with the zero-extended value, so it must have the field's width: 0xFFFF for two
    // bytes, 0xFFFFFFFF for four.
    uint32_t notAvailable;
};

// Shared by the band, cell identity and both frequency values. A short record, a non-zero gate
// byte and a not-available value all end the same way, in a skip.
void TranslateCellField(BaseTranslator& t, KpiObj& kpiObj, const CellField& f) {
    RecordReader r;
    if (!ServingCellBody(t, Nothing::Skip, r)) return;
    // Width 2 reads two bytes; any other width reads four.
    const uint32_t value = f.width == 2 ? r.u16(f.offset) : r.u32(f.offset);
    const uint8_t mustBeZero = r.u8(cell::kMustBeZero);
    // The reads are checked together here, after the last one, so nothing read above may be used
    // before r.ok() has been tested.
    if (!r.ok() || mustBeZero != 0 || value == f.notAvailable) {
        t.SkipTranslate();
        return;
    }
    EncodeInteger<long>(t, kpiObj, static_cast<long>(value));
}

// The listed codes are tenths of a MHz, so 30 gives 3 MHz and 200 gives 20 MHz. Every other code,
// 0 included, falls to 1.4 MHz; 255 does not get here because the caller turns it away first.
long BandwidthFromCode(uint8_t code) {
    switch (code) {
        case 30: return Bandwidth_bw3MHz;
        case 50: return Bandwidth_bw5MHz;
        case 100: return Bandwidth_bw10MHz;
        case 150: return Bandwidth_bw15MHz;
        case 200: return Bandwidth_bw20MHz;
        default: return Bandwidth_bw1dot4MHz;
    }
}

// Serves both directions, which differ only in codeOffset. Unlike the other single-number cell
// values, a rejected record clears m_result and does not call SkipTranslate.
void TranslateBandwidth(BaseTranslator& t, KpiObj& kpiObj, size_t codeOffset) {
    RecordReader r;
    if (!ServingCellBody(t, Nothing::ClearResult, r)) return;
    const uint8_t code = r.u8(codeOffset);
    const uint8_t mustBeZero = r.u8(cell::kMustBeZero);
    if (!r.ok() || code == 255 || mustBeZero != 0) {
        t.m_result = false;
        return;
    }
    EncodeInteger<Bandwidth_t>(t, kpiObj, BandwidthFromCode(code));
}

// Stops at the first append that fails and leaves the digits already added in the list, so a
// caller that gets false must not encode the value.
template <typename List>
bool AppendDigits(List& list, const long* digits, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!mdmi::AppendInt(list, digits[i])) return false;
    return true;
}

// Most significant digit first, with leading zeros kept: 1 gives 0, 0, 1 and 310 gives 3, 1, 0.
// Digits above the hundreds are dropped.
template <typename List>
bool AppendThreeDigits(List& list, unsigned value) {
    const long digits[] = {value / 100 % 10, value / 10 % 10, value % 10};
    return AppendDigits(list, digits, 3);
}

// The values of n PLMN text characters; false when one is not a decimal digit. The text is read as
// unsigned bytes, so that a byte such as 0xFF means the same on every machine, whatever plain char is.
bool DigitValues(const uint8_t* text, size_t n, long* values) {
    // Values are written as the scan goes, so after a false return the array is only partly filled
    // and must not be used.
    for (size_t i = 0; i < n; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        values[i] = text[i] - '0';
    }
    return true;
}

// MCC and MNC digit lists from the PLMN text; the MNC has two or three digits. The digit type holds only
// 0 to 9: a list whose characters are not all digits stays empty, as an unknown MCC or MNC does.
bool FillPlmn(MCC_MNC_t& plmn, const uint8_t* text, size_t count) {
    // Only a count of exactly 6 means a three-digit MNC: "310410" gives 310 and 410, "26201" gives
    // 262 and 01. Any other count reads five characters, so text must hold at least five bytes
    // even when count is smaller.
    const size_t mncDigits = count == 6 ? 3 : 2;
    long mcc[3], mnc[3];
    // MCC and MNC are judged separately, so a bad MCC still lets the MNC be filled. False means
    // that an append failed, not that the text was bad.
    return (!DigitValues(text, 3, mcc) || AppendDigits(plmn.mcc.list, mcc, 3)) &&
           (!DigitValues(text + 3, mncDigits, mnc) || AppendDigits(plmn.mnc.list, mnc, mncDigits));
}

// Gives 001-01 for two MNC digits and 001-001 for three. The middle digit depends on the length
// because the two-digit form takes only the first two elements of mnc.
bool FillConstantPlmn(MCC_MNC_t& plmn, size_t mncDigits) {
    const long mcc[] = {0, 0, 1};
    const long mnc[] = {0, mncDigits == 3 ? 0 : 1, 1};
    return AppendDigits(plmn.mcc.list, mcc, 3) && AppendDigits(plmn.mnc.list, mnc, mncDigits);
}

// Two upper-case digits per byte, high half first: 0x3F becomes "3F". A null pointer gives an
// empty string.
std::string Hex(const uint8_t* bytes, size_t n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    if (bytes == nullptr) return out;
    out.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 0x0F]);
    }
    return out;
}

}  // namespace

// The band is a two-byte field, so its not-available value is 0xFFFF; the three fields below are
// four bytes wide.
MDMI_TRANSLATOR(bandIndicatorValue) { TranslateCellField(*this, kpiObj, {cell::kBand, 2, 0xFFFF}); }
MDMI_TRANSLATOR(cellIdValue) { TranslateCellField(*this, kpiObj, {cell::kCellIdentity, 4, 0xFFFFFFFF}); }
MDMI_TRANSLATOR(dlFrequencyValue) { TranslateCellField(*this, kpiObj, {cell::kDlEarfcn, 4, 0xFFFFFFFF}); }
MDMI_TRANSLATOR(ulFrequencyValue) { TranslateCellField(*this, kpiObj, {cell::kUlEarfcn, 4, 0xFFFFFFFF}); }
MDMI_TRANSLATOR(dlBandwidthValue) { TranslateBandwidth(*this, kpiObj, cell::kDlBandwidth); }
MDMI_TRANSLATOR(ulBandwidthValue) { TranslateBandwidth(*this, kpiObj, cell::kUlBandwidth); }

// Reported whenever the band is valid, even when the code itself reads 0xFFFF.
MDMI_TRANSLATOR(trackingAreaCode) {
    RecordReader r;
    if (!ServingCellBody(*this, Nothing::Skip, r)) return;
    // Read as signed so that the not-available band 0xFFFF compares equal to -1; an unsigned
    // 16-bit value would never match.
    const int16_t band = r.s16(cell::kBand);
    const uint8_t mustBeZero = r.u8(cell::kMustBeZero);
    const uint16_t code = r.u16(cell::kTrackingArea);
    if (!r.ok() || band == -1 || mustBeZero != 0) {
        SkipTranslate();
        return;
    }
    EncodeInteger<TrackingAreaCode_t>(*this, kpiObj, code);
}

MDMI_TRANSLATOR(mccMncValue) {
    RecordReader r;
    if (!ServingCellBody(*this, Nothing::ClearResult, r)) return;
    const uint16_t mcc = r.u16(cell::kMcc);
    const uint16_t mnc = r.u16(cell::kMnc);
    const uint8_t mncDigits = r.u8(cell::kMncDigits);
    const uint8_t mustBeZero = r.u8(cell::kMustBeZero);
    // Only when both codes are not available is there nothing to report. With one of them missing,
    // the value is still encoded and that list stays empty.
    if (!r.ok() || mustBeZero != 0 || (mcc == 0xFFFF && mnc == 0xFFFF)) {
        m_result = false;
        return;
    }
    AsnValue<MCC_MNC_t> v(asnDescriptor());
    bool filled = true;
    if (mcc != 0xFFFF) filled = AppendThreeDigits(v->mcc.list, mcc);
    if (filled && mnc != 0xFFFF) {
        const long digits[] = {mnc / 100 % 10, mnc / 10 % 10, mnc % 10};
        filled = AppendDigits(v->mnc.list, digits, mncDigits == 3 ? 3 : 2);
    }
    // A failed append drops the value instead of encoding a shortened digit list.
    if (filled) v.encodeInto(kpiObj);
}

MDMI_TRANSLATOR(deviceName) {
    if (!(CheckMsg(KPI_SOURCE_PLUGIN, 0) & 1)) return;
    char model[PROP_VALUE_MAX] = {};
    const int length = __system_property_get("ro.product.model", model);
    // An unset or empty property ends here with nothing encoded, and without a skip or a change to
    // the result flag.
    if (length <= 0 || model[0] == '\0') return;
    AsnValue<DeviceName_t> v(asnDescriptor());
    if (!mdmi::SetOctets(*v, model, std::strlen(model))) return;
    v.encodeInto(kpiObj);
}

MDMI_TRANSLATOR(mibVersion) {
    // Plug-in message 1 triggers this value; message 0 triggers the device name.
    if (!(CheckMsg(KPI_SOURCE_PLUGIN, 1) & 1)) return;
    AsnValue<MibVersion_t> v(asnDescriptor());
    if (!mdmi::SetText(*v, "2.8.2")) {
        SkipTranslate();
        return;
    }
    v.encodeInto(kpiObj);
}

// Roaming message (AP message 21, version 1).
class translator_class_MDMI_roamingIndicator : public BaseTranslator {
public:
    using BaseTranslator::BaseTranslator;

    void TranslateEx(KpiObj& kpiObj) override {
        // Set before the message check, so it takes effect on every call, whichever message is
        // being translated.
        m_roamingReportInterval = 1000;
        if (!(CheckMsg(KPI_SOURCE_AP, kRoamingMessage) & 1)) return;
        const int version = GetTranslateDataVersion();
        if (version != 1) {
            __android_log_print(ANDROID_LOG_ERROR, "roamingIndicator", "Not supoprted version = %d", version);
            SkipTranslate();
            return;
        }
        RecordReader r(GetTranslateData(), GetTranslateDataLength());
        const uint32_t mustBeOne = r.u32(4);
        const uint8_t roamingByte = r.u8(8);
        const int32_t plmnSize = r.s32(9);
        const int32_t nameSize = r.s32(13);
        // Both sizes count one more than the bytes used: a PLMN size of 6 means five digits. Sizes
        // of 1, 0 or below mean no text, and testing the sign first keeps a negative size from
        // turning into a huge length.
        const size_t plmnDigits = plmnSize > 0 ? static_cast<size_t>(plmnSize) - 1 : 0;
        const size_t nameLength = nameSize > 0 ? static_cast<size_t>(nameSize) - 1 : 0;
        // At least five bytes are requested for any non-empty PLMN because FillPlmn reads that
        // many even for a shorter count. The name still starts right after the plmnDigits bytes.
        const uint8_t* plmn = r.bytes(17, plmnDigits == 0 ? 0 : std::max<size_t>(plmnDigits, 5));
        const char* name = reinterpret_cast<const char*>(r.bytes(17 + plmnDigits, nameLength));
        if (!r.ok() || mustBeOne != 1) {
            SkipTranslate();
            return;
        }

        AsnValue<RoamingIndicator_t> v(asnDescriptor());
        // The byte is inverted: 0 is reported as 1, anything else as 0.
        v->isRoaming = roamingByte == 0 ? 1 : 0;
        if (nameLength > 0 && !mdmi::SetOctets(v->operatorName, name, nameLength)) {
            __android_log_print(ANDROID_LOG_ERROR, "roamingIndicator", "OOM calloc failed!");
            return;
        }
        // Only the serving PLMN comes from the message, and it stays empty when there are no
        // digits. The home PLMN is the constant 001-01, the reference PLMN 001-001.
        const bool filled = (plmnDigits == 0 || FillPlmn(v->servingPlmn, plmn, plmnDigits)) &&
                            FillConstantPlmn(v->homePlmn, 2) && FillConstantPlmn(v->referencePlmn, 3);
        if (!filled) {
            __android_log_print(ANDROID_LOG_ERROR, "roamingIndicator", "OOM for calloc MCC digit!");
            return;
        }
        // The cache slot is written only after a successful encoding, so a failed one leaves its
        // earlier content in place.
        if (v.encodeInto(kpiObj)) StoreKpiObjCache(kpiObj, m_roamingCacheSlot);
    }

    // A query yields no value of its own: it skips and returns 0 without reading the cache slot
    // that TranslateEx fills.
    int Query(KpiObj&) override {
        SkipTranslate();
        return 0;
    }
};
MDMI_REGISTER_TRANSLATOR(roamingIndicator);

// AP-side test message: logged field by field, never a value.
MDMI_TRANSLATOR(fooBar) {
    (void)kpiObj;
    if (!(CheckMsg(KPI_SOURCE_AP, kFooBarMessage) & 1)) return;
    static const char kTag[] = "fooBar";
    const uint32_t length = GetTranslateDataLength();
    RecordReader r(GetTranslateData(), length);
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "Received APM_MSG_FOO_BAR, data_len = %d", static_cast<int>(length));
    // Asking first avoids building a hex string of the whole payload when debug output is off.
    if (__android_log_is_loggable(ANDROID_LOG_DEBUG, kTag, ANDROID_LOG_DEFAULT))
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "Payload: %s", Hex(r.data(), r.size()).c_str());

    const int version = GetTranslateDataVersion();
    if (version == 1) {
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "version=%d", version);
        // The fixed part runs from offset 4 to 43; the bytes, the string and the list follow from
        // 44 without padding. With 3 bytes and a string of 5, the string starts at 47, the list at
        // 52 and its second pair at 60.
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
            __android_log_print(ANDROID_LOG_DEBUG, kTag,
                                "byte=%x, bool=%d, short=%hd, int=%d, float=%f, long=%ld, double=%lf", byteValue,
                                boolValue ? 1 : 0, shortValue, intValue, static_cast<double>(floatValue),
                                static_cast<long>(longValue), doubleValue);
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "byteLen=%d, strLen=%d, listSize=%d",
                                static_cast<int>(byteCount), stringLength, listSize);
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "Bytes:");
            // Each part is printed only when it lies inside the record.
            size_t at = 44;
            // A negative byte count leaves no known place for what follows.
            const bool placed = static_cast<int32_t>(byteCount) >= 0;
            if (placed && byteCount >= 1) {
                const uint8_t* bytes = r.bytes(at, byteCount);
                if (bytes != nullptr)
                    __android_log_print(ANDROID_LOG_DEBUG, kTag, "Payload: %s", Hex(bytes, byteCount).c_str());
                at += byteCount;
            }
            // r.ok() is tested again because a failed read of the bytes would make the advanced
            // position meaningless.
            if (placed && r.ok() && stringLength >= 1) {
                const char* text = reinterpret_cast<const char*>(r.bytes(at, static_cast<size_t>(stringLength)));
                // The precision limits the output to the string's own length, since the text need
                // not end in a zero byte.
                if (text != nullptr) __android_log_print(ANDROID_LOG_DEBUG, kTag, "String:%.*s", stringLength, text);
                at += static_cast<size_t>(stringLength);
            }
            // The list size is not checked beforehand: the loop ends at the first pair that does
            // not fit in the record, and a size of 0 or below prints nothing.
            for (int32_t i = 0; placed && r.ok() && i < listSize; ++i) {
                const int32_t foo = r.s32(at + 8 * static_cast<size_t>(i));
                const int32_t bar = r.s32(at + 8 * static_cast<size_t>(i) + 4);
                if (r.ok()) __android_log_print(ANDROID_LOG_DEBUG, kTag, "[%d]foo=%d, bar=%d", i, foo, bar);
            }
        }
    } else {
        __android_log_print(ANDROID_LOG_ERROR, kTag, "Not supoprted version = %d", version);
    }
    // Reached for every accepted message, whether its version is supported or its content
    // complete, so the call always ends in a skip.
    SkipTranslate();
}
