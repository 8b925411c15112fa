// The mdmi-host input file, line by line. Beyond not crashing: a line that parses is an input the plug-in
// can take (AP ID 0 to 35 with its version in front, an ICD frame whose header agrees with the line, an EM
// message with a name and SIM 0 to 3), and its text written again in the file's own form parses to the same
// input.
#include <cstdio>
#include <string>

#include "IcdFrame.h"
#include "common/FuzzSupport.h"
#include "tools/common/InputFile.h"

namespace {

std::string Hex(const uint8_t* p, size_t n) {
    std::string out;
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", p[i]);
        out += b;
    }
    return out;
}

// The line in the file's own form; "" for EM inputs (their fields are not enumerable).
std::string Canonical(const HostInput& in) {
    switch (in.source) {
        case KPI_SOURCE_PLUGIN: return "plugin " + std::to_string(in.id);
        case KPI_SOURCE_AP: {
            const uint32_t version = in.bytes[0] | in.bytes[1] << 8 | in.bytes[2] << 16 | static_cast<uint32_t>(in.bytes[3]) << 24;
            return "ap " + std::to_string(in.id) + " " + std::to_string(version) + " " + Hex(in.bytes.data() + 4, in.bytes.size() - 4);
        }
        case KPI_SOURCE_ICD:
            return std::string(in.icdRecord ? "icd-record " : "icd-event ") + std::to_string(in.id) + " " +
                   std::to_string(in.bytes[1]) + " " + Hex(in.bytes.data() + kIcdFrameHeaderSize, in.bytes.size() - kIcdFrameHeaderSize);
        default: return "";
    }
}

void CheckLine(const std::string& line) {
    HostInput input;
    std::string why;
    if (!ParseHostInputLine(line, input, why)) {
        FUZZ_CHECK(!why.empty(), "refused without a reason: %s", line.c_str());
        return;
    }
    switch (input.source) {
        case KPI_SOURCE_PLUGIN: break;
        case KPI_SOURCE_AP:
            FUZZ_CHECK(input.id <= kMaxApMessageId && input.bytes.size() >= 4, "AP input %u of %zu bytes", input.id,
                       input.bytes.size());
            break;
        case KPI_SOURCE_ICD: {
            IcdFrameView view;
            FUZZ_CHECK(input.bytes.size() >= kIcdFrameHeaderSize && input.id <= 0xFFFF, "ICD frame of %zu bytes",
                       input.bytes.size());
            ParseIcdFrame(input.bytes.data(), input.bytes.size(), view);
            FUZZ_CHECK(view.id == input.id && view.isRecord == input.icdRecord &&
                           view.bodyLength + kIcdFrameHeaderSize == input.bytes.size(),
                       "the ICD frame disagrees with its line");
            break;
        }
        case KPI_SOURCE_EM:
            FUZZ_CHECK(input.em != nullptr && input.em->simIndex() >= 0 &&
                           input.em->simIndex() <= 3,
                       "EM input");
            return;
    }
    const std::string again = Canonical(input);
    HostInput second;
    FUZZ_CHECK(ParseHostInputLine(again, second, why), "written again as '%s', refused: %s", again.c_str(), why.c_str());
    FUZZ_CHECK(second.source == input.source && second.id == input.id && second.icdRecord == input.icdRecord &&
                   second.bytes == input.bytes,
               "'%s' written again as '%s' reads differently", line.c_str(), again.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        CheckLine(line);
    }
    // The whole file, as the host reads it.
    fuzz::MemoryFile file(data, size);
    std::vector<HostInput> inputs;
    std::string error;
    if (!ReadHostInputs(file.path(), inputs, error)) FUZZ_CHECK(!error.empty(), "refused without a reason");
    return 0;
}
