// Inputs of the Wi-Fi translator tests: the AP-side Wi-Fi records built field by field, and the decoded
// calendar times the scan and keep-alive values carry.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Wifi-DateTime.h"
#include "support/PluginHarness.h"

namespace wifi_test {

using mdmi_test::Bytes;

// AP-side message ids.
constexpr uint32_t kNatKeepAlive = 7, kWifiDns = 11, kWifiInfo = 16, kScan = 17, kConnection = 18,
                   kPowerSave = 19, kDhcpFailure = 20;

// A text of a record: its bytes, and the length field written before them (the text's own length unless
// a test claims another).
struct RecordText {
    std::string bytes;
    int64_t claimed = -1;  // -1: the length of bytes
    RecordText() : claimed(0) {}
    RecordText(const char* s) : bytes(s) {}
    RecordText(std::string s, int64_t length) : bytes(std::move(s)), claimed(length) {}
    uint32_t length() const { return static_cast<uint32_t>(claimed == -1 ? bytes.size() : claimed); }
};

// Wi-Fi information (16).
struct WifiInfoRecord {
    uint32_t version = 1;
    int32_t v4 = 0;
    uint32_t v8 = 0, v12 = 0;
    uint8_t v16 = 0;
    std::vector<RecordText> texts = std::vector<RecordText>(11);
    std::vector<uint8_t> bytes() const {
        Bytes b;
        b.u32(version).u32(static_cast<uint32_t>(v4)).u32(v8).u32(v12).u8(v16);
        for (const RecordText& t : texts) b.u32(t.length());
        for (const RecordText& t : texts) b.text(t.bytes);
        return b.vec();
    }
};

struct Channel {
    uint32_t band;
    int32_t value;
};
struct Width {
    int32_t width, offset;
};
struct Bss {
    uint32_t security = 0;
    uint8_t quality = 0;
    uint32_t flag = 0;
    RecordText ssid, bssid;
    std::vector<int32_t> levels;
    std::vector<Channel> channels;
    std::vector<Width> widths;
    void append(Bytes& b) const {
        b.u32(security).u8(quality).u32(flag).u32(ssid.length()).u32(bssid.length());
        b.u32(levels.size()).u32(channels.size()).u32(widths.size());
        b.text(ssid.bytes).text(bssid.bytes);
        for (int32_t l : levels) b.u32(static_cast<uint32_t>(l));
        for (const Channel& c : channels) b.u32(c.band).u32(static_cast<uint32_t>(c.value));
        for (const Width& w : widths) b.u32(static_cast<uint32_t>(w.width)).u32(static_cast<uint32_t>(w.offset));
    }
};

// Scan (17).
struct ScanRecord {
    uint32_t version = 1;
    uint64_t start = 0, end = 0;
    uint32_t type = 1;
    std::vector<Channel> channels;
    std::vector<Bss> bss;
    int64_t claimedBss = -1;  // -1: the number of entries
    std::vector<uint8_t> bytes() const {
        Bytes b;
        b.u32(version).u64(start).u64(end).u32(type).u32(channels.size());
        b.u32(claimedBss == -1 ? bss.size() : static_cast<uint64_t>(claimedBss));
        for (const Channel& c : channels) b.u32(c.band).u32(static_cast<uint32_t>(c.value));
        for (const Bss& e : bss) e.append(b);
        return b.vec();
    }
};

// Connection information (18).
struct ConnectionRecord {
    uint32_t version = 1;
    uint32_t event = 0;
    uint32_t e = 0;
    RecordText first, second;
    std::vector<uint8_t> bytes() const {
        Bytes b;
        b.u32(version).u32(event).u32(e).u32(first.length()).u32(second.length());
        b.text(first.bytes).text(second.bytes);
        return b.vec();
    }
};

struct DateTime {
    long year, month, day, hour, minute, second, millisecond;
    bool operator==(const DateTime& o) const {
        return year == o.year && month == o.month && day == o.day && hour == o.hour && minute == o.minute &&
               second == o.second && millisecond == o.millisecond;
    }
};
inline DateTime Of(const Wifi_DateTime_t& t) {
    return {t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond};
}
inline std::ostream& operator<<(std::ostream& os, const DateTime& t) {
    return os << t.year << '-' << t.month << '-' << t.day << ' ' << t.hour << ':' << t.minute << ':' << t.second
              << '.' << t.millisecond;
}

// Calendar times are local: the zone is pinned so that the expected values are fixed.
class LocalTimeUtc : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

inline std::vector<uint8_t> Prefix(const std::vector<uint8_t>& v, size_t n) {
    return std::vector<uint8_t>(v.begin(), v.begin() + std::min(n, v.size()));
}

}  // namespace wifi_test
