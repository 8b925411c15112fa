#include "tools/layout/LayoutPositions.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "libmdmonitor/decoder/FrameDecoder.h"

namespace {

using libmdmonitor::FrameDecoder;

bool Number(const char* text, uint64_t& value) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0') return false;
    value = v;
    return true;
}

void Position(char** tokens, size_t count, LayoutPosition& position) {
    uint64_t offset = 0, size = 0;
    if (count == 3 && Number(tokens[1], offset) && Number(tokens[2], size)) position = {true, offset, size};
}

}  // namespace

bool ReadLayoutPositions(const std::string& path, LayoutPositions& out, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        error = path + ": cannot open the layout: " + std::strerror(errno);
        return false;
    }
    out = LayoutPositions{};
    enum class Section { None, MsgInfo, PeerInfo, PeerInfoWithoutHeader } section = Section::None;
    char* line = nullptr;
    size_t capacity = 0;
    std::vector<char> work;
    while (getline(&line, &capacity, file) != -1) {
        libmdmonitor::TrimSpace(line);
        if (line[0] == '\0') continue;
        if (line[0] == '#') {
            const char* name = line + 1;
            section = std::strcmp(name, "MSG_INFO") == 0                   ? Section::MsgInfo
                      : std::strcmp(name, "PEER_INFO") == 0                ? Section::PeerInfo
                      : std::strcmp(name, "PEER_INFO_WITHOUT_HEADER") == 0 ? Section::PeerInfoWithoutHeader
                                                                           : Section::None;
            continue;
        }
        if (section == Section::None) continue;
        work.assign(line, line + std::strlen(line) + 1);
        char* tokens[FrameDecoder::kMaxTokens] = {};
        size_t count = 0;
        if (!FrameDecoder::ExtractTokens(work.data(), tokens, count) || count == 0) continue;
        const char* key = tokens[0];
        if (section == Section::MsgInfo) {
            if (std::strcmp(key, "MSG_ID_OFFSET") == 0) {
                Position(tokens, count, out.msgId);
            } else if (std::strcmp(key, "SIM_IDX_OFFSET") == 0) {
                Position(tokens, count, out.simIndex);
            } else if (count == 4) {
                const char* open = std::strchr(key, '(');
                uint64_t offset = 0, size = 0;
                if (open != nullptr && Number(tokens[2], offset) && Number(tokens[3], size)) {
                    LayoutReach& reach = out.fieldsEnd[std::string(key, static_cast<size_t>(open - key))];
                    const uint64_t end = size > UINT64_MAX - offset ? UINT64_MAX : offset + size;
                    if (reach.field.empty() || end > reach.end) reach = {end, tokens[1]};
                }
            }
        } else if (std::strcmp(key, "MSG_PEERSIZE_OFFSET") == 0) {
            Position(tokens, count, out.peerSize);
        } else if (section == Section::PeerInfo && std::strcmp(key, "MSG_PEER_HEADER_SIZE") == 0 && count == 2) {
            out.hasPeerHeaderSize = Number(tokens[1], out.peerHeaderSize);
        }
    }
    const bool readError = std::ferror(file) != 0;
    std::free(line);
    std::fclose(file);
    if (readError) {
        error = path + ": read error";
        return false;
    }
    return true;
}
