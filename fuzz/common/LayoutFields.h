// The named fields of a layout description file, by message or trace ID: read roughly from the text and
// kept only where the decoder confirms them, so that the decoder's own tables say what they are.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "libmdmonitor/decoder/FrameDecoder.h"

namespace fuzz {

struct LayoutField {
    std::string name;
    uint64_t offset;
    uint64_t size;
};

struct LayoutFields {
    std::map<uint64_t, std::vector<LayoutField>> em;
    std::map<uint64_t, std::vector<LayoutField>> trace;
    std::vector<std::string> emNames;
};

inline LayoutFields ReadLayoutFields(const std::string& path, const libmdmonitor::FrameDecoder& d) {
    LayoutFields out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const size_t open = line.find('('), close = line.find(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        const uint64_t id = std::strtoull(line.substr(open + 1, close - open - 1).c_str(), nullptr, 10);
        const size_t comma = line.find(',', close);
        if (comma == std::string::npos) continue;
        const size_t next = line.find(',', comma + 1);
        const std::string field =
            line.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
        uint64_t offset = 0, size = 0;
        if (d.GetEMFieldInfoByID(id, field.c_str(), offset, size)) {
            if (out.em[id].empty()) out.emNames.push_back(line.substr(0, open));
            out.em[id].push_back({field, offset, size});
        } else if (d.GetTraceFieldInfoByID(id, field.c_str(), offset, size)) {
            out.trace[id].push_back({field, offset, size});
        }
    }
    return out;
}

}  // namespace fuzz
