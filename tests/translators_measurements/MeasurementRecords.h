// Builders of the physical-layer measurement records and EM messages the measurement translators read,
// shared by the case tables and the robustness test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "EmMessage.h"
#include "support/PluginHarness.h"

namespace meas_test {

constexpr uint16_t kServingRecord = 0x7001;
constexpr uint16_t kNeighborRecord = 0x7002;
constexpr uint16_t kTimingRecord = 0x7000;
constexpr uint16_t kTimingAdvanceRecord = 0x7006;
constexpr const char* kRatMessage = "MSG_ID_EM_L4C_MDMI_RAT_INFO_IND";
constexpr const char* kPlmnMessage = "MSG_ID_EM_NWSEL_PLMN_LIST_CNF_INFO_IND";

// One entry of a serving cell measurement record.
struct ServingEntry {
    uint32_t sfn, subframe, valid, txAntennas;  // packed into the word at E
    uint8_t byte3;                              // the byte at E + 3 (rx antennas in bits 0-2)
    int16_t rsrp[3];
    int8_t rsrq[3];
    int16_t rssi[3];
    int8_t sinr[3];
};

struct ServingRecord {
    uint32_t pci, carrierIndex;  // header bits 8-16 and 17-19
    uint16_t earfcn;             // offset 4
    std::vector<ServingEntry> entries;
    int countOverride = -1;  // header entry count when not entries.size()
};

inline std::vector<uint8_t> Build(const ServingRecord& r) {
    const uint64_t count = r.countOverride >= 0 ? static_cast<uint64_t>(r.countOverride) : r.entries.size();
    mdmi_test::Bytes b;
    b.at(0, (count << 59) | (uint64_t{r.carrierIndex} << 17) | (uint64_t{r.pci} << 8), 8);
    b.at(4, r.earfcn, 2);
    size_t e = 8;
    for (const ServingEntry& x : r.entries) {
        b.at(e, x.sfn | (x.subframe << 10) | (x.valid << 14) | (x.txAntennas << 15), 4);
        b.at(e + 3, x.byte3, 1);
        for (int i = 0; i < 3; ++i) {
            b.at(e + 4 + 2 * i, static_cast<uint16_t>(x.rsrp[i]), 2);
            b.at(e + 10 + i, static_cast<uint8_t>(x.rsrq[i]), 1);
            b.at(e + 14 + 2 * i, static_cast<uint16_t>(x.rssi[i]), 2);
            b.at(e + 20 + i, static_cast<uint8_t>(x.sinr[i]), 1);
        }
        b.at(e + 23, 0, 1);
        e += 24;
    }
    return b.vec();
}

struct NeighborEntry {
    uint32_t pciWord;  // bits 0-8 are the PCI
    int16_t rsrp[3];
    int8_t rsrq[3];
    int16_t rssi[3];
};

struct NeighborCarrier {
    uint32_t sfn, subframe, priority;  // G bits 3-12, 13-16, 23-25
    std::vector<NeighborEntry> cells;
};

struct NeighborRecord {
    uint16_t earfcn;        // offset 1
    uint8_t byte3;  // header bits 24-31 (bits 24-25 are the carrier index)
    std::vector<NeighborCarrier> carriers;
};

inline std::vector<uint8_t> Build(const NeighborRecord& r) {
    mdmi_test::Bytes b;
    b.at(0, 0, 8);
    b.at(1, r.earfcn, 2);
    b.at(3, r.byte3, 1);
    b.at(4, r.carriers.size(), 1);
    size_t offset = 8;
    for (const NeighborCarrier& c : r.carriers) {
        b.at(offset, c.cells.size() | (c.sfn << 3) | (c.subframe << 13) | (c.priority << 23), 4);
        size_t e = offset + 4;
        for (const NeighborEntry& x : c.cells) {
            b.at(e, x.pciWord, 4);
            for (int i = 0; i < 3; ++i) {
                b.at(e + 4 + 2 * i, static_cast<uint16_t>(x.rsrp[i]), 2);
                b.at(e + 10 + i, static_cast<uint8_t>(x.rsrq[i]), 1);
                b.at(e + 14 + 2 * i, static_cast<uint16_t>(x.rssi[i]), 2);
            }
            e += 20;
        }
        offset = e;
    }
    return b.vec();
}

// A cell timing record (0x7000) of 42 bytes.
inline std::vector<uint8_t> TimingRecord(uint32_t sfn, uint32_t subframe, uint32_t downlink, uint32_t uplink,
                                         int16_t timeOffset, int16_t timeTracking) {
    mdmi_test::Bytes b;
    b.at(0, 0xC00000FFu | (sfn << 8) | (subframe << 18), 4);  // the bits around the fields are not read
    b.at(4, downlink, 4);
    b.at(20, uplink, 4);
    b.at(32, static_cast<uint16_t>(timeOffset), 2);
    b.at(40, static_cast<uint16_t>(timeTracking), 2);
    return b.vec();
}

// A timing advance record (0x7006) of 16 bytes.
inline std::vector<uint8_t> TimingAdvanceRecord(uint32_t timingAdvance) {
    mdmi_test::Bytes b;
    b.at(12, 0x800FFFFFu | (timingAdvance << 20), 4);
    return b.vec();
}

struct PlmnEntry {
    int64_t details;
    int64_t id[3];
    int64_t band, dlArfcn, ulArfcn;
    int64_t scanStart, scanEnd;  // ticks
};

struct PlmnMessage {
    int64_t count;
    uint32_t tick;
    uint64_t wallClockMs;
    std::vector<PlmnEntry> entries;
};

inline std::string Indexed(const char* format, size_t i) {
    char path[96];
    std::snprintf(path, sizeof path, format, i);
    return path;
}

// The message with every field of its entries, less the paths in omit.
inline MapEmMessage Build(const PlmnMessage& m, const std::set<std::string>& omit = {}) {
    MapEmMessage em(kPlmnMessage);
    auto set = [&](const std::string& path, int64_t value) {
        if (omit.count(path) == 0) em.setInt(path, value);
    };
    set("num_available_plmns", m.count);
    set("curr_sys_tick", m.tick);
    set("curr_wall_clock.ms_msb_utc_counter", static_cast<int64_t>(m.wallClockMs >> 32));
    set("curr_wall_clock.ms_lsb_utc_counter", static_cast<int64_t>(m.wallClockMs & 0xFFFFFFFFu));
    for (size_t i = 0; i < m.entries.size(); ++i) {
        const PlmnEntry& e = m.entries[i];
        set(Indexed("info[%zu].plmn_details", i), e.details);
        set(Indexed("info[%zu].plmn_id[0]", i), e.id[0]);
        set(Indexed("info[%zu].plmn_id[1]", i), e.id[1]);
        set(Indexed("info[%zu].plmn_id[2]", i), e.id[2]);
        set(Indexed("info_freq[%zu].band_ind", i), e.band);
        set(Indexed("info_freq[%zu].dl_arfcn", i), e.dlArfcn);
        set(Indexed("info_freq[%zu].ul_arfcn", i), e.ulArfcn);
        set(Indexed("info_freq[%zu].time_scan_start", i), e.scanStart);
        set(Indexed("info_freq[%zu].time_scan_end", i), e.scanEnd);
    }
    return em;
}

// The field paths of one PLMN entry, for tests that leave one out.
inline std::vector<std::string> PlmnEntryPaths(size_t i) {
    const char* formats[] = {"info[%zu].plmn_details",        "info[%zu].plmn_id[0]",
                             "info[%zu].plmn_id[1]",          "info[%zu].plmn_id[2]",
                             "info_freq[%zu].band_ind",       "info_freq[%zu].dl_arfcn",
                             "info_freq[%zu].ul_arfcn",       "info_freq[%zu].time_scan_start",
                             "info_freq[%zu].time_scan_end"};
    std::vector<std::string> out;
    for (const char* f : formats) out.push_back(Indexed(f, i));
    return out;
}

}  // namespace meas_test
