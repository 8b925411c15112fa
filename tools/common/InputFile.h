// The host's text file of inputs, one a line ('#' starts a comment, blank lines are skipped):
//
//   plugin ID                         a value the plug-in makes itself (0 deviceName, 1 mibVersion)
//   ap ID VERSION [HEX...]            AP-side message ID (0 to 35); the record is VERSION (32-bit LE) then the
//                                     bytes
//   icd-record ID VERSION [HEX...]    ICD record ID (e.g. 0x7100), version 0 to 255, with its body bytes
//   icd-event ID VERSION [HEX...]     ICD event ID (version 2 header), version 0 to 255, with its body bytes
//   em NAME SIM [PATH=INT...] [raw=HEX]   an EM message with integer fields by path
//
// HEX is hexadecimal bytes, spaces between them optional ("01 00 ff" or "0100ff").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EmMessage.h"
#include "KpiSource.h"

struct HostInput {
    KPI_SOURCE_TYPE source = KPI_SOURCE_PLUGIN;
    uint32_t id = 0;                    // AP / plug-in id, ICD id
    bool icdRecord = true;
    std::vector<uint8_t> bytes;         // AP record or ICD frame
    std::shared_ptr<MapEmMessage> em;   // EM input
    int line = 0;
};

// AP-side message IDs run from 0 to this.
constexpr long long kMaxApMessageId = 35;
// The longest ICD body: its length is a 16-bit field of the tunneling header.
constexpr size_t kMaxIcdBody = 0xFFFF;

// Reads every input; false with a message naming the file and line on the first malformed line.
bool ReadHostInputs(const std::string& path, std::vector<HostInput>& inputs, std::string& error);

// Parses one input line (no comment, not blank); false with the reason in why.
bool ParseHostInputLine(const std::string& line, HostInput& input, std::string& why);

// Shared pieces of the text formats: a number as strtoll reads it with base 0 (decimal, 0x hex, 0 octal),
// and hexadecimal bytes with optional blanks between them.
bool ParseInputNumber(const std::string& text, long long& value);
bool AppendInputHex(const std::string& text, std::vector<uint8_t>& out);
