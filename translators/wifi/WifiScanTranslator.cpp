// The Wi-Fi scan report (17): scan times, the channels scanned and one entry per BSS found. Entries are
// read one after the other inside the record; an entry that claims more bytes than the record holds ends
// the report without a value.
#include "Wifi-Bss.h"
#include "Wifi-Channel.h"
#include "WifiScan.h"
#include "translators/common/RefusedInput.h"
#include "translators/common/TimeStamp.h"
#include "translators/common/TranslatorForm.h"
#include "translators/common/TranslatorLog.h"
#include "translators/common/Utf8Text.h"
#include "translators/wifi/WifiCodes.h"

namespace {

using namespace mdmi::form;

// Scan (17), version 1: the header, then C channel entries, then B BSS entries.
namespace scan {
constexpr size_t kStartTime = 4, kEndTime = 12, kScanType = 20, kChannelCount = 24, kBssCount = 28,
                 kChannels = 32;
constexpr size_t kChannelEntry = 8;  // 32-bit band code, 32-bit signed channel
}  // namespace scan

// A BSS entry: 29 fixed bytes, then the two texts, N3 signal levels, N4 channel and N5 width entries.
namespace bss {
constexpr size_t kSecurity = 0, kQuality = 4, kConnected = 5, kSsidLength = 9, kBssidLength = 13,
                 kLevelCount = 17, kChannelCount = 21, kWidthCount = 25, kTexts = 29;
constexpr size_t kLevel = 4, kChannel = 8, kWidth = 8;
}  // namespace bss

bool OutOfMemory(Reader& r) {
    KPI_LOG(r.translator(), ANDROID_LOG_ERROR, "OOM to calloc!");
    return r.fail();
}

bool SetScanTime(Reader& r, Wifi_DateTime_t& stamp, uint64_t milliseconds) {
    mdmi::CalendarTime t{};
    if (!mdmi::LocalCalendarTime(milliseconds, t)) {
        KPI_LOG(r.translator(), ANDROID_LOG_ERROR, "localtime() failed");
        return Refuse(r);
    }
    mdmi::SetTimeStamp(stamp, t);
    return true;
}

// One 8-byte channel entry: band code and channel.
void ReadChannel(Reader& entry, Wifi_Channel_t& c) {
    c.band = mdmi::wifi::mapChannelFrequency(static_cast<int>(entry.u32(0)));
    c.channel = entry.s32(4);
}

// One BSS entry at `at`; `at` moves past it. False: the entry lies past the record, or out of memory.
bool ReadBss(Reader& r, size_t& at, Wifi_Bss_t& b) {
    Reader head = r.sub(at, bss::kTexts);
    if (!r.ok()) return false;
    const uint64_t ssidLength = head.u32(bss::kSsidLength), bssidLength = head.u32(bss::kBssidLength);
    const uint64_t levels = head.u32(bss::kLevelCount), channels = head.u32(bss::kChannelCount),
                   widths = head.u32(bss::kWidthCount);
    const uint64_t size = bss::kTexts + ssidLength + bssidLength + levels * bss::kLevel + channels * bss::kChannel +
                          widths * bss::kWidth;
    if (!r.has(at, size)) return r.require(at, size);  // claims more bytes than the record holds
    Reader e = r.sub(at, size);
    at += size;

    size_t field = bss::kTexts;
    if (!mdmi::SetUtf8Text(b.ssid, e.bytes(field, ssidLength), ssidLength)) return OutOfMemory(r);
    field += ssidLength;
    if (!mdmi::SetUtf8Text(b.bssid, e.bytes(field, bssidLength), bssidLength)) return OutOfMemory(r);
    field += bssidLength;
    for (uint64_t i = 0; i < levels; ++i, field += bss::kLevel)
        if (!mdmi::AppendInt(b.signalLevels.list, e.s32(field))) return OutOfMemory(r);
    // Only the first channel entry and the first width entry are reported.
    if (channels >= 1) {
        Reader first = e.sub(field, bss::kChannel);
        ReadChannel(first, b.channel);
    }
    field += channels * bss::kChannel;
    if (widths >= 1) {
        b.width.channelWidth = mdmi::wifi::mapChannelWidth(e.s32(field));
        b.width.secondaryChannelOffset = mdmi::wifi::mapSecChannelOffset(e.s32(field + 4));
    }
    b.security = mdmi::wifi::mapWifiSecurityInfo(static_cast<int>(head.u32(bss::kSecurity)));
    b.signalQuality = head.u8(bss::kQuality);
    b.connected = head.u32(bss::kConnected) != 0;
    return true;
}

bool FillScan(Reader& r, WifiScan_t& v) {
    if (r.version() != 1) {
        KPI_LOG(r.translator(), ANDROID_LOG_ERROR, "Not supported version = %d", r.version());
        return Refuse(r);
    }
    const uint64_t start = r.u64(scan::kStartTime), end = r.u64(scan::kEndTime);
    const uint32_t type = r.u32(scan::kScanType);
    const uint64_t channels = r.u32(scan::kChannelCount), found = r.u32(scan::kBssCount);
    if (!r.ok()) return false;
    if (!SetScanTime(r, v.scanStartTime, start) || !SetScanTime(r, v.scanEndTime, end)) return false;
    if (type == 1 || type == 2)
        v.scanType = type;
    else
        KPI_LOG(r.translator(), ANDROID_LOG_ERROR, "Unexpected scanType = %d", static_cast<int>(type));

    for (uint64_t i = 0; i < channels; ++i) {
        Reader entry = r.sub(scan::kChannels + i * scan::kChannelEntry, scan::kChannelEntry);
        if (!r.ok()) return false;
        auto* c = mdmi::AppendNew<Wifi_Channel_t>(v.channels.list);
        if (c == nullptr) return OutOfMemory(r);
        ReadChannel(entry, *c);
    }
    size_t at = scan::kChannels + channels * scan::kChannelEntry;
    for (uint64_t i = 0; i < found; ++i) {
        auto* b = mdmi::AppendNew<Wifi_Bss_t>(v.bssList.list);
        if (b == nullptr) return OutOfMemory(r);
        if (!ReadBss(r, at, *b)) return false;
    }
    return true;
}

}  // namespace

MDMI_VALUE(wifiScanEvent, WifiScan_t, Ap(17).anyVersion(), FillScan)
