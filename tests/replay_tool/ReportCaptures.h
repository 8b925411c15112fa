// Records for the report tests' captures, written as `mdmi capture` description lines.
#pragma once

#include <cstdio>
#include <string>

namespace replay_test {

// Little-endian hex of the low bytes of v.
inline std::string LeHex(unsigned long v, int bytes) {
    std::string hex;
    char b[4];
    for (int i = 0; i < bytes; ++i) {
        std::snprintf(b, sizeof b, "%02x", static_cast<unsigned>(v >> (8 * i) & 0xFF));
        hex += b;
    }
    return hex;
}

// A serving cell measurement record (0x7001) of one entry: RSRP on every antenna, RSRQ -10/-11/-12, SINR
// 15/14/13.
inline std::string ServingMeasurement(unsigned pci, unsigned earfcn, int rsrp, unsigned carrier = 0) {
    const unsigned long header = static_cast<unsigned long>(pci) << 8 | static_cast<unsigned long>(carrier) << 17;
    const std::string level = LeHex(static_cast<unsigned>(rsrp) & 0xFFFF, 2);
    return "icd-record 0x7001 1 " + LeHex(header, 4) + LeHex(earfcn, 2) + "0008" + "004e0102" + level + level + level +
           "f6f5f400bfffbeffbdff0f0e0d00\n";
}

// A serving cell record (0x7100): MCC 310, MNC 260, the band, TAC, downlink EARFCN (uplink 18000 above) and
// cell identity given.
inline std::string ServingCellRecord(unsigned band, unsigned tac, unsigned earfcn, unsigned cellId) {
    return "icd-record 0x7100 1 0000" + LeHex(band, 2) + "00000000" + "3601" + "0401" + "03" + "6432" + "000000" +
           LeHex(tac, 2) + LeHex(earfcn, 4) + LeHex(earfcn + 18000, 4) + LeHex(cellId, 4) + "\n";
}

}  // namespace replay_test
