/*
 * Turns the lines of a text file into HostInput values. ReadHostInputs drops blank and comment
 * lines and hands the others to ParseHostInputLine, which branches on the first word and fills in
 * the source, the id and the record bytes or EM message that go with it. The number and hex
 * helpers report only success or failure; the line parser adds the reason, and the reader puts the
 * file and line number in front. The first bad line ends the reading.
 */
#include "tools/common/InputFile.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "IcdFrame.h"

bool ParseInputNumber(const std::string& text, long long& value) {
    if (text.empty()) return false;
    // strtoll reports overflow through errno and does not clear it on success, so an ERANGE left
    // from earlier would reject a good number.
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 0);
    // The whole text must be used up: "12x" stops at the x and fails, while "0x10" gives 16 and
    // "010" gives 8. On failure value may have been overwritten all the same.
    return errno == 0 && end != nullptr && *end == '\0';
}

// Blanks go before the digits are paired, so "0 1" is the one byte 0x01, and empty text succeeds
// with nothing added. A bad digit in a later pair leaves the bytes of the earlier pairs in out.
bool AppendInputHex(const std::string& text, std::vector<uint8_t>& out) {
    std::string digits;
    for (char c : text)
        if (c != ' ' && c != '\t') digits.push_back(c);
    if (digits.size() % 2 != 0) return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < digits.size(); i += 2) {
        // Only hex digits: strtol would also take a sign ("-1" as 0xff).
        const int high = nibble(digits[i]), low = nibble(digits[i + 1]);
        if (high < 0 || low < 0) return false;
        out.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    return true;
}

namespace {

// When the line ends right after the version, the stream is already at its end: getline fails,
// rest stays empty, and the hex parser takes that as no bytes.
std::string Rest(std::istringstream& in) {
    std::string rest;
    std::getline(in, rest);
    return rest;
}

}  // namespace

bool ReadHostInputs(const std::string& path, std::vector<HostInput>& inputs, std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = path + ": cannot open the input file";
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(file, line)) {
        // Counted before any line is skipped, so that the number in a message is the one an editor
        // shows.
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        HostInput input;
        std::string why;
        // On failure inputs keeps the lines accepted so far, while the half-filled input is
        // dropped.
        if (!ParseHostInputLine(line, input, why)) {
            error = path + ":" + std::to_string(number) + ": " + why;
            return false;
        }
        input.line = number;
        inputs.push_back(std::move(input));
    }
    return true;
}

bool ParseHostInputLine(const std::string& line, HostInput& input, std::string& why) {
    std::istringstream in(line);
    std::string kind, idText, versionText;
    in >> kind >> idText;
    auto fail = [&](const std::string& reason) {
        why = reason;
        return false;
    };
    long long id = 0, version = 0;
    if (kind == "plugin") {
        std::string extra;
        if (!ParseInputNumber(idText, id)) return fail("expected a plug-in value id");
        if (in >> extra) return fail("unexpected '" + extra + "' after plugin " + idText);
        input.source = KPI_SOURCE_PLUGIN;
        input.id = static_cast<uint32_t>(id);
    } else if (kind == "ap") {
        in >> versionText;
        if (!ParseInputNumber(idText, id) || !ParseInputNumber(versionText, version))
            return fail("expected: ap ID VERSION [HEX]");
        if (id < 0 || id > kMaxApMessageId)
            return fail("AP message ID " + idText + " is not 0 to " + std::to_string(kMaxApMessageId));
        input.source = KPI_SOURCE_AP;
        input.id = static_cast<uint32_t>(id);
        // The version leads the record, lowest byte first: 0x01020304 becomes 04 03 02 01, and the
        // hex bytes follow it.
        for (int i = 0; i < 4; ++i) input.bytes.push_back(static_cast<uint8_t>(version >> (8 * i)));
        if (!AppendInputHex(Rest(in), input.bytes)) return fail("malformed hex bytes");
    } else if (kind == "icd-record" || kind == "icd-event") {
        in >> versionText;
        if (!ParseInputNumber(idText, id) || !ParseInputNumber(versionText, version) || id < 0 || id > 0xFFFF)
            return fail("expected: " + kind + " ID VERSION [HEX]");
        // The tunneling header holds the version in one byte.
        if (version < 0 || version > 0xFF) return fail("the ICD version " + versionText + " is not 0 to 255");
        std::vector<uint8_t> body;
        if (!AppendInputHex(Rest(in), body)) return fail("malformed hex bytes");
        // The tunneling header holds the body length in 16 bits; a longer body would be cut without a word.
        if (body.size() > kMaxIcdBody)
            return fail("an ICD body holds at most " + std::to_string(kMaxIcdBody) + " bytes, not " + std::to_string(body.size()));
        input.source = KPI_SOURCE_ICD;
        input.icdRecord = kind == "icd-record";
        input.id = static_cast<uint32_t>(id);
        input.bytes = MakeIcdFrame(input.icdRecord, input.icdRecord ? 0 : 2, static_cast<uint8_t>(version),
                                   static_cast<uint16_t>(id), 0, 0, body);
    } else if (kind == "em") {
        long long sim = 0;
        in >> versionText;
        // Translators index per-SIM state by it: only the four SIMs a device has.
        if (idText.empty() || !ParseInputNumber(versionText, sim) || sim < 0 || sim > 3)
            return fail("expected: em NAME SIM [PATH=INT...] (SIM 0 to 3)");
        input.source = KPI_SOURCE_EM;
        input.em = std::make_shared<MapEmMessage>(idText, static_cast<int>(sim));
        std::string field;
        // Fields end at blanks, so raw hex must be written without them here: in "raw=01 00" the
        // 00 is a field of its own and fails for want of a '='.
        while (in >> field) {
            const size_t eq = field.find('=');
            if (eq == std::string::npos || eq == 0) return fail("expected PATH=VALUE, got " + field);
            const std::string key = field.substr(0, eq), value = field.substr(eq + 1);
            if (key == "raw") {
                std::vector<uint8_t> raw;
                if (!AppendInputHex(value, raw)) return fail("malformed raw hex");
                input.em->setRaw(raw);
            } else {
                long long v = 0;
                if (!ParseInputNumber(value, v)) return fail("expected an integer for " + key);
                input.em->setInt(key, v);
            }
        }
    } else {
        return fail("unknown input kind '" + kind + "'");
    }
    return true;
}
