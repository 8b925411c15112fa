// Reading the layout description file: grammar, sections, search for the file, construction.
#include <dirent.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/core/MonitorVocabulary.h"
#include "libmdmonitor/decoder/FrameDecoder.h"
#include "mdmi_platform/device_path.h"

namespace libmdmonitor {

namespace {

// Used in two places: as the fallback of SearchLayoutFile for a null folder, and by the
// constructor when the modem property check succeeds.
constexpr const char* kDefaultSearchFolder = "/data/vendor/md_mon/";
constexpr const char* kVendorLayoutFolder = "/vendor/etc/mddb";
constexpr const char* kSingleBinModemProperty = "ro.vendor.korvane_single_bin_modem_support";
// Declared as an array, not a pointer, so that sizeof yields the length of the text in
// SearchLayoutFile.
constexpr const char kLayoutPrefix[] = "mdm_layout_desc";
constexpr const char kLayoutSuffix[] = ".dat";

// Maps a section heading to its collector. Names are matched whole, so the order of the rows does
// not matter, even for PEER_INFO and PEER_INFO_WITHOUT_HEADER. The number is passed as userData,
// which only SIMInfoCollector reads, as its SIM number.
const SECTION_PARSING_INFO sectionParsingInfo[] = {
    {"OTA_INFO", FrameDecoder::OTAInfoCollector, 0},
    {"GLOBAL_ID", FrameDecoder::GlobalIDCollector, 0},
    {"MSG_INFO", FrameDecoder::MsgInfoCollector, 0},
    {"SIM2_INFO", FrameDecoder::SIMInfoCollector, 2},
    {"SIM3_INFO", FrameDecoder::SIMInfoCollector, 3},
    {"SIM4_INFO", FrameDecoder::SIMInfoCollector, 4},
    {"IP_PACKET_INFO_TRACE_ID", FrameDecoder::IPInfoTraceIDCollector, 0},
    {"PEER_INFO", FrameDecoder::PeerInfoCollector, 0},
    {"PEER_INFO_WITHOUT_HEADER", FrameDecoder::PeerInfoWithoutHeaderCollector, 0},
    {"MSG_EM_ID_MAPPING", FrameDecoder::MsgEMIDMappingCollector, 0},
    {"EM_FILTER_INFO", FrameDecoder::EMFilterInfoCollector, 0},
    {"3GPP_VERSION_INFO", FrameDecoder::ProtocolVersionInfoCollector, 0},
    {"TIME_INFO", FrameDecoder::TimeInfoCollector, 0},
};

// Strips whitespace without moving characters: the start advances, the end is cut. Returns the length.
size_t TrimInPlace(char*& s) {
    while (*s != '\0' && IsSpace(*s)) ++s;
    // Measured after the leading whitespace is skipped, so a blank line gives 0. The cut then
    // lands on or before the existing terminator, never past it.
    size_t n = std::strlen(s);
    while (n > 0 && IsSpace(s[n - 1])) --n;
    s[n] = '\0';
    return n;
}

}  // namespace

// Only these three characters are trimmed; any other control character stays part of the token or
// section name.
bool IsSpace(char c) { return c == '\t' || c == '\n' || c == ' '; }

// Unlike TrimInPlace, this keeps the caller's pointer valid as the start of the text by moving the
// characters down. The ranges can overlap, hence memmove, and n + 1 brings the terminator along.
void TrimSpace(char* s) {
    if (s == nullptr || *s == '\0') return;
    char* start = s;
    size_t n = TrimInPlace(start);
    if (start != s) std::memmove(s, start, n + 1);
}

// Cuts the line at its commas, writing terminators into it; the tokens point into that buffer and
// last only as long as it does. The tokens array needs room for kMaxTokens entries. Empty pieces
// are not counted, so "A, ,B" gives two tokens, with B as the second.
bool FrameDecoder::ExtractTokens(char* line, char** tokens, size_t& count) {
    count = 0;
    if (line == nullptr || tokens == nullptr) return false;
    bool dropped = false;
    // Taken before any cutting, because the terminators written below would make a later strlen
    // stop early.
    char* const end = line + std::strlen(line);
    for (char* cursor = line;;) {
        char* comma = static_cast<char*>(std::memchr(cursor, ',', static_cast<size_t>(end - cursor)));
        char* tokenEnd = comma != nullptr ? comma : end;
        // Trim within [cursor, tokenEnd) without rescanning the line.
        while (cursor < tokenEnd && IsSpace(*cursor)) ++cursor;
        while (tokenEnd > cursor && IsSpace(tokenEnd[-1])) --tokenEnd;
        if (tokenEnd > cursor) {
            *tokenEnd = '\0';
            if (count < kMaxTokens)
                tokens[count++] = cursor;
            else
                dropped = true;
        }
        // The piece after the last comma ends the loop. For "A," the second pass searches zero
        // characters, finds nothing and stops with one token.
        if (comma == nullptr) break;
        *comma = '\0';
        cursor = comma + 1;
    }
    // No collector reads more than four tokens; a longer line keeps its first ten.
    if (dropped) MDM_LOGW("ExtractTokens keeps the first %zu tokens of a longer line.", kMaxTokens);
    return true;
}

// The row returned lives in a static table, so the pointer stays good for the whole load. Null
// tells the caller to ignore the section.
const SECTION_PARSING_INFO* FrameDecoder::GetSectionParsingInfo(const char* name) {
    if (name == nullptr) return nullptr;
    for (const SECTION_PARSING_INFO& row : sectionParsingInfo)
        if (std::strcmp(row.sectionName, name) == 0) return &row;
    return nullptr;
}

// Reads the file line by line: a '#' line selects the section, and the lines after it go to that
// section's collector. The first failing line ends the load. Entries collected before a failure
// stay in the tables, so the result is what tells whether they are complete.
bool FrameDecoder::LoadFromDESC(const char* path) {
    if (path == nullptr) {
        MDM_LOGE("Bad parameter for LoadFromDESC. szPath is NULL.");
        return false;
    }
    FILE* fp = std::fopen(path, "r");
    if (fp == nullptr) {
        // Saved at once, since the calls made for logging may change errno.
        int err = errno;
        MDM_LOGE("Failed to open [%s]. errno = [%d] (%s)", path, err, std::strerror(err));
        return false;
    }

    // Failures below clear this flag and break instead of returning, so that the buffer and the
    // file are still released at the end.
    bool ok = true;
    // Declared outside the try block so that the buffer getline allocates can be freed after a
    // bad_alloc too.
    char* line = nullptr;
    size_t lineCapacity = 0;
    try {
        std::unique_ptr<char[]> work(new char[kLineBufferSize]);
        char* tokens[kMaxTokens] = {};
        const SECTION_PARSING_INFO* section = nullptr;
        ssize_t read;
        while ((read = getline(&line, &lineCapacity, fp)) != -1) {
            // Trimming advances the pointer it is given. The line pointer itself must not move,
            // because getline reuses it and free needs it.
            char* stripped = line;
            size_t n = TrimInPlace(stripped);
            if (n == 0) continue;
            if (stripped[0] == '#') {
                // The name must follow the '#' directly: "# MSG_INFO" matches no row. After an
                // unknown heading, lines are ignored until the next known one.
                section = GetSectionParsingInfo(stripped + 1);
                if (section == nullptr) MDM_LOGD("Will not parse section [%s]", stripped);
                continue;
            }
            if (section == nullptr) continue;

            // Tokens are cut out of a copy, so that a failure can show the line as it stood.
            size_t copied = n < kLineBufferSize - 1 ? n : kLineBufferSize - 1;
            // A line longer than the work buffer is cut to kLineBufferSize - 1 characters, which
            // leaves room for the terminator.
            std::memcpy(work.get(), stripped, copied);
            work[copied] = '\0';

            size_t count = 0;
            if (!ExtractTokens(work.get(), tokens, count)) {
                MDM_LOGE("Failed to extract tokens [%s]", stripped);
                ok = false;
                break;
            }
            // A line of nothing but commas yields no tokens and is passed over, so collectors
            // called from here get at least one.
            if (count == 0) continue;
            if (!section->collector(tokens, count, this, reinterpret_cast<void*>(section->userData))) {
                MDM_LOGE("Failed to collect information [%s]", stripped);
                ok = false;
                break;
            }
        }
        // getline returns -1 both at the end of the file and on an error; only ferror tells them
        // apart.
        if (ok && std::ferror(fp)) {
            int err = errno;
            MDM_LOGE("Failed to read [%s]. errno = [%d] (%s)", path, err, std::strerror(err));
            ok = false;
        }
    } catch (const std::bad_alloc&) {
        MDM_LOGE("Out of memory while loading [%s]", path);
        ok = false;
    }

    if (ok) {
        const struct {
            const FIELD_INFO& info;
            const char* name;
        } mandatory[] = {
            {m_otaTraceID, "m_otaTraceID"},
            {m_otaSIMIdx, "m_otaSIMIdx"},
            {m_msgID, "m_msgID"},
            {m_msgSIMIdx, "m_msgSIMIdx"},
        };
        // Checked after the whole file is read, since the positions come from two sections that
        // may stand in either order. Only the first one missing is logged.
        for (const auto& m : mandatory) {
            if (!m.info.valid) {
                MDM_LOGE("%s wasn't loaded!", m.name);
                ok = false;
                break;
            }
        }
    }
    if (ok) {
        MDM_LOGD("Load Layout DESC [%s] successfully.", path);
        for (size_t sim = 2; sim < m_simInfo.size(); ++sim) MDM_LOGD("SIM%zu => %zu\n", sim, m_simInfo[sim].size());
    }

    std::free(line);
    // A failed close is only logged; the tables are already filled, so the result stands.
    if (std::fclose(fp) != 0) MDM_LOGE("LoadFromDESC Failed to close file fp, errno=%d", errno);
    return ok;
}

// Takes the first match in the order readdir gives, which is not sorted. The name must start with
// the prefix and its last extension must be the suffix: mdm_layout_desc_a.dat matches,
// mdm_layout_desc.dat.bak does not.
bool FrameDecoder::SearchLayoutFile(const char* folder, char* buffer, size_t bufferSize) {
    if (buffer == nullptr || bufferSize == 0) {
        MDM_LOGE("Bad parameters. buffer = [%p], bufferSize = [%zu]", static_cast<void*>(buffer), bufferSize);
        return false;
    }
    // Lives outside the if block because folder may point into it until the path is built.
    std::string defaultFolder;
    if (folder == nullptr) {
        defaultFolder = mdmi_platform::DevicePath(kDefaultSearchFolder);
        folder = defaultFolder.c_str();
    }
    DIR* dir = opendir(folder);
    if (dir == nullptr) {
        int err = errno;
        MDM_LOGE("Failed to opendir [%s]. err = [%s](%d)", folder, std::strerror(err), err);
        return false;
    }
    bool found = false;
    while (struct dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strncmp(name, kLayoutPrefix, sizeof kLayoutPrefix - 1) != 0) continue;
        const char* dot = std::strrchr(name, '.');
        if (dot == nullptr || std::strcmp(dot, kLayoutSuffix) != 0) continue;
        int n = std::snprintf(buffer, bufferSize, "%s/%s", folder, name);
        if (n < 0) {
            MDM_LOGE("snprintf  szSearchDir err=%d", n);
            found = true;
        } else if (static_cast<size_t>(n) >= bufferSize) {
            // A cut path would name another file.
            MDM_LOGE("snprintf  szSearchDir err=%d", n);
            buffer[0] = '\0';
        } else {
            found = true;
        }
        // The search ends at the first matching name, even when its path did not fit.
        break;
    }
    closedir(dir);
    return found;
}

// Construction completes even when loading fails; m_loaded holds the outcome. A path given by the
// caller is the only one tried, with no search after a failure.
FrameDecoder::FrameDecoder(const char* path) {
    MDM_LOGD("LayoutDescPath = [%s]", path != nullptr ? path : "NULL");
    if (path != nullptr) {
        m_loaded = LoadFromDESC(path);
        if (!m_loaded) MDM_LOGE("Failed to load layout description file: [%s]", path);
        return;
    }
    const char* deviceFolder =
        checkSysPropEq(kSingleBinModemProperty, "1", "0") ? kDefaultSearchFolder : kVendorLayoutFolder;
    const std::string folder = mdmi_platform::DevicePath(deviceFolder);
    char found[kPathBufferSize] = {};
    if (!SearchLayoutFile(folder.c_str(), found, sizeof found))
        MDM_LOGE("Failed to find layout file in folder [%s].", folder.c_str());
    MDM_LOGD("Layout file [%s] was found!", found);
    m_loaded = LoadFromDESC(found);
    if (!m_loaded) MDM_LOGE("Failed to load layout description file: [%s]", found);
}

FrameDecoder::~FrameDecoder() = default;

}  // namespace libmdmonitor
