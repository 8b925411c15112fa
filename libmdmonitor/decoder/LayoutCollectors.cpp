// One collector per layout section: each turns the tokens of one line into decoder tables.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/decoder/FrameDecoder.h"
#include "libmdmonitor/decoder/LayoutTokens.h"

namespace libmdmonitor {

using layout::ParseNameWithID;
using layout::ParseNumber;
using layout::SplitNameWithID;

namespace {

// SIM numbers that have a SIMn_INFO section; SIM 1 is every value no set lists.
constexpr uintptr_t kFirstListedSim = 2;
// Raising this bound needs a matching SIMn_INFO row in sectionParsingInfo. It also limits
// m_simInfo to five slots, 0 to 4.
constexpr uintptr_t kLastListedSim = 4;

// Compares the whole token, case included. Neither pointer may be null, so collectors test tokens
// and count before they call it.
bool Is(const char* token, const char* key) { return std::strcmp(token, key) == 0; }

// "KEY,offset,size" for one of the frame positions.
bool CollectPosition(char** tokens, size_t count, FIELD_INFO& position, const char* key) {
    // Both numbers go to locals first, so a line whose size fails to parse leaves the position as
    // it was.
    uint64_t offset = 0;
    uint64_t size = 0;
    if (count != 3 || !ParseNumber(tokens[1], offset) || !ParseNumber(tokens[2], size)) return false;
    // Setting the valid flag is what lets LoadFromDESC accept the four mandatory positions. A
    // repeated key overwrites the earlier values, so the last line wins.
    position = {true, offset, size};
    MDM_LOGD("%s offset: [%zu], size: [%zu]", key, offset, size);
    return true;
}

// Fills the ID-to-name and name-to-ID tables together, and the first entry wins in each. After
// A(5) and B(5), ID 5 reads A while both names find 5. After A(5) and A(6), both IDs read A while
// the name finds only 5.
template <typename Entry>
void InsertNamed(std::map<uint64_t, Entry>& byId, NameMap<uint64_t>& byName, uint64_t id, const char* name,
                 size_t nameLen) {
    std::string text(name, nameLen);
    byId.try_emplace(id, Entry{text});
    // The move has to come last, because the entry built on the line before copies from text.
    byName.try_emplace(std::move(text), id);
}

}  // namespace

// Finds or creates the message shared by MSG_INFO and the two peer sections, so they can come in
// any order in the file. An existing entry is returned untouched: its name and hasPeerHeader stay,
// and the name passed in is not recorded. After A(7), a line for B(7) therefore adds to A's entry,
// and B does not become a name for 7.
FIELD_EM& FrameDecoder::MsgEntry(uint64_t msgID, const char* name, size_t nameLen, bool hasPeerHeader,
                                 bool& created) {
    auto found = m_mapMsg.find(msgID);
    created = found == m_mapMsg.end();
    if (!created) return found->second;
    FIELD_EM& entry = m_mapMsg[msgID];
    entry.name.assign(name, nameLen);
    entry.hasPeerHeader = hasPeerHeader;
    // A name already bound to another ID keeps that first ID, although the new ID still resolves
    // to the name.
    m_mapMsgName.try_emplace(entry.name, msgID);
    return entry;
}

// Accepts the two fixed positions, NAME(ID),OTA_MSG_OFFSET,offset and NAME(ID),field,offset,size.
// All numbers are parsed before a table is touched, so a rejected line leaves no half-filled trace
// behind.
bool FrameDecoder::OTAInfoCollector(char** tokens, size_t count, FrameDecoder* decoder, void*) {
    if (tokens == nullptr || decoder == nullptr || count == 0) return false;
    if (Is(tokens[0], "OTA_TRACE_ID_OFFSET"))
        return CollectPosition(tokens, count, decoder->m_otaTraceID, "OTA_TRACE_ID_OFFSET");
    if (Is(tokens[0], "OTA_SIM_IDX_OFFSET"))
        return CollectPosition(tokens, count, decoder->m_otaSIMIdx, "OTA_SIM_IDX_OFFSET");

    if (count != 3 && count != 4) return false;
    const char* name = nullptr;
    size_t nameLen = 0;
    uint64_t traceID = 0;
    // The name is not terminated at its end: for ABC(12) it points at "ABC(12" with nameLen 3.
    // Every later use has to go through nameLen.
    if (!ParseNameWithID(tokens[0], name, nameLen, traceID)) return false;
    const bool isMsgOffset = Is(tokens[1], "OTA_MSG_OFFSET");
    uint64_t offset = 0;
    uint64_t size = 0;
    // A message offset has no size. A fourth token is allowed on such a line but not read.
    if (isMsgOffset) {
        if (!ParseNumber(tokens[2], offset)) return false;
    } else if (count != 4 || !ParseNumber(tokens[2], offset) || !ParseNumber(tokens[3], size)) {
        return false;
    }

    // The first line for a trace ID creates the entry and names it; later lines with that ID only
    // add to it.
    auto found = decoder->m_mapTrace.find(traceID);
    if (found == decoder->m_mapTrace.end()) {
        found = decoder->m_mapTrace.emplace(traceID, FIELD_TRACE{}).first;
        found->second.name.assign(name, nameLen);
    }
    const std::string_view traceName(name, nameLen);
    // Names are recorded even when the trace already exists, unlike in MsgEntry. After A(3) and
    // B(3), both names find trace 3, whose own name stays A. A name seen before keeps its first
    // ID.
    if (decoder->m_mapTraceName.find(traceName) == decoder->m_mapTraceName.end())
        decoder->m_mapTraceName.emplace(std::string(traceName), traceID);
    FIELD_TRACE& trace = found->second;
    // The message offset belongs to the trace itself; any other second token is taken as a field
    // name. A repeated field replaces its earlier offset and size.
    if (isMsgOffset)
        trace.otaMsgOffset = offset;
    else
        trace.fields.insert_or_assign(tokens[1], FIELD_INFO{true, offset, size});
    return true;
}

// Each line is a single NAME(ID) token, and a second token makes the line fail. The pair of tables
// filled here answers the OTA side of GetMsgString and GetMsgByString, apart from the trace tables
// of OTAInfoCollector.
bool FrameDecoder::GlobalIDCollector(char** tokens, size_t count, FrameDecoder* decoder, void*) {
    if (tokens == nullptr || decoder == nullptr || count != 1) return false;
    const char* name = nullptr;
    size_t nameLen = 0;
    uint64_t globalID = 0;
    if (!ParseNameWithID(tokens[0], name, nameLen, globalID)) return false;
    InsertNamed(decoder->m_mapOTA, decoder->m_mapOTAName, globalID, name, nameLen);
    return true;
}

// Handles the two fixed positions or NAME(ID),field,offset,size. Several lines with the same ID
// build up one message, one field per line.
bool FrameDecoder::MsgInfoCollector(char** tokens, size_t count, FrameDecoder* decoder, void*) {
    if (tokens == nullptr || decoder == nullptr || count == 0) return false;
    if (Is(tokens[0], "MSG_ID_OFFSET")) return CollectPosition(tokens, count, decoder->m_msgID, "MSG_ID_OFFSET");
    if (Is(tokens[0], "SIM_IDX_OFFSET"))
        return CollectPosition(tokens, count, decoder->m_msgSIMIdx, "SIM_IDX_OFFSET");

    if (count != 4) return false;
    const char* name = nullptr;
    size_t nameLen = 0;
    uint64_t msgID = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
    if (!ParseNameWithID(tokens[0], name, nameLen, msgID) || !ParseNumber(tokens[2], offset) ||
        !ParseNumber(tokens[3], size))
        return false;
    bool created = false;
    // The true is only a default for a new message. If a peer section has already created the
    // entry, the flag it set survives.
    FIELD_EM& entry = decoder->MsgEntry(msgID, name, nameLen, true, created);
    entry.fields.insert_or_assign(tokens[1], FIELD_INFO{true, offset, size});
    return true;
}

// Adds one value per line to the set of its SIM; tokens after the first are ignored.
bool FrameDecoder::SIMInfoCollector(char** tokens, size_t count, FrameDecoder* decoder, void* userData) {
    // userData is the SIM number of the section row; only SIM 2 to 4 have sets, so anything else would
    // index a slot that has no section (or ask for a vector of absurd size).
    const uintptr_t sim = reinterpret_cast<uintptr_t>(userData);
    if (tokens == nullptr || decoder == nullptr || count == 0 || sim < kFirstListedSim || sim > kLastListedSim)
        return false;
    uint64_t value = 0;
    if (!ParseNumber(tokens[0], value)) return false;
    // Slots are indexed by SIM number directly, so SIM 3 needs a size of 4, and slots 0 and 1 stay
    // empty. The vector only grows, so a SIM4_INFO section may come before SIM2_INFO without
    // losing its set.
    if (decoder->m_simInfo.size() < sim + 1) decoder->m_simInfo.resize(sim + 1);
    decoder->m_simInfo[sim].insert(value);
    return true;
}

// These traces have their own tables, so an ID may also occur in OTA_INFO. GetTraceIDByString
// looks at the OTA trace names first.
bool FrameDecoder::IPInfoTraceIDCollector(char** tokens, size_t count, FrameDecoder* decoder, void*) {
    if (tokens == nullptr || decoder == nullptr || count != 1) return false;
    const char* name = nullptr;
    size_t nameLen = 0;
    uint64_t id = 0;
    if (!ParseNameWithID(tokens[0], name, nameLen, id)) return false;
    InsertNamed(decoder->m_mapIPTrace, decoder->m_mapIPTraceName, id, name, nameLen);
    return true;
}

// Common body of the two peer sections. The result decides whether loading goes on: true also
// covers lines that were skipped, while false makes LoadFromDESC give up on the whole file.
bool FrameDecoder::PeerCollector(char** tokens, size_t count, FrameDecoder* decoder, bool hasPeerHeader,
                                 const char* who) {
    if (tokens == nullptr || decoder == nullptr || count == 0) {
        MDM_LOGE("%s failed. Field count [%zu] == 0", who, count);
        return false;
    }
    if (Is(tokens[0], "MSG_PEERSIZE_OFFSET"))
        return CollectPosition(tokens, count, decoder->m_msgPeerBufferSize, "MSG_PEERSIZE_OFFSET");
    // Only the section with headers knows this key. In the other section the same two-token line
    // falls through to the count test and is skipped with a warning.
    if (hasPeerHeader && Is(tokens[0], "MSG_PEER_HEADER_SIZE")) {
        uint64_t size = 0;
        if (count != 2 || !ParseNumber(tokens[1], size)) return false;
        decoder->m_msgPeerBufferHeaderSize = {true, size};
        MDM_LOGD("MSG_PEER_HEADER_SIZE offset: size: [%zu]", size);
        return true;
    }
    if (count != 3) {
        MDM_LOGW("%s skip the line with token count = %zu.", who, count);
        return true;
    }
    const char* name = nullptr;
    size_t nameLen = 0;
    uint64_t msgID = 0;
    if (!ParseNameWithID(tokens[0], name, nameLen, msgID)) return false;
    bool created = false;
    FIELD_EM& entry = decoder->MsgEntry(msgID, name, nameLen, hasPeerHeader, created);
    // MsgEntry sets the flag only on entries it creates. A message first seen in MSG_INFO carries
    // true, so PEER_INFO_WITHOUT_HEADER has to turn it to false here. If both peer sections list a
    // message, the later one decides.
    entry.hasPeerHeader = hasPeerHeader;
    // The offset is read as a C int (leading digits, no error) and widened with its sign.
    if (Is(tokens[1], "PEER_OFFSET"))
        entry.peerOffset = static_cast<uint64_t>(static_cast<int64_t>(std::atoi(tokens[2])));
    return true;
}

bool FrameDecoder::PeerInfoCollector(char** tokens, size_t count, FrameDecoder* decoder, void*) {
    return PeerCollector(tokens, count, decoder, true, "PeerInfoCollector");
}

bool FrameDecoder::PeerInfoWithoutHeaderCollector(char** tokens, size_t count, FrameDecoder* decoder, void*) {
    return PeerCollector(tokens, count, decoder, false, "PeerInfoWithoutHeaderCollector");
}

// Each line is a bare pair of numbers, message ID then EM ID. IsSupportedDEF requires at least one
// such pair.
bool FrameDecoder::MsgEMIDMappingCollector(char** tokens, size_t count, FrameDecoder* decoder, void*) {
    if (tokens == nullptr || decoder == nullptr || count == 0) return false;
    if (count != 2) {
        MDM_LOGE("MsgEMIDMappingCollector failed. Field count [%zu] != 2", count);
        return false;
    }
    uint64_t msgID = 0;
    uint64_t emID = 0;
    if (!ParseNumber(tokens[0], msgID) || !ParseNumber(tokens[1], emID)) return false;
    // The first mapping for a message is kept: after 10,1 and 10,2 the EM ID of 10 is 1.
    decoder->m_mapEMID.try_emplace(msgID, emID);
    return true;
}

// Lenient towards lines it does not know: a token count other than two or an unknown key is passed
// over with true. Only a known key with a bad number stops the load.
bool FrameDecoder::EMFilterInfoCollector(char** tokens, size_t count, FrameDecoder* decoder, void*) {
    if (tokens == nullptr || decoder == nullptr || count == 0) {
        MDM_LOGE("EMFilterInfoCollector failed. Field count [%zu] == 0", count);
        return false;
    }
    if (count != 2) return true;
    MODEM_EM_FILTER_INFO& info = decoder->m_modemEMFilterInfo;
    // The table holds references into this decoder's own members, so it is built on each call and
    // must not become static. Key suffixes count from 1 and array slots from 0:
    // EM_UPDATE_INFO_REQ_OFFSET_2 fills emFilterOffset[1].
    const struct {
        const char* key;
        LOADED_VALUE& member;
        const char* message;
    } keys[] = {
        {"EM_UPDATE_INFO_STATUS_SIZE", info.emFilterFieldLength, "m_modemEMFilterInfo.emFilterFieldLength = [%lu]"},
        {"EM_UPDATE_INFO_REQ_ARRAY_NUM", info.emFilterTotalEMNumber,
         "m_modemEMFilterInfo.emFilterTotalEMNumber = [%lu]"},
        {"EM_UPDATE_INFO_REQ_OFFSET_1", info.emFilterOffset[0], "m_modemEMFilterInfo.emFilterOffsetSim1 = [%lu]"},
        {"EM_UPDATE_INFO_REQ_OFFSET_2", info.emFilterOffset[1], "m_modemEMFilterInfo.emFilterOffset[1] = [%lu]"},
        {"EM_UPDATE_INFO_REQ_OFFSET_3", info.emFilterOffset[2], "m_modemEMFilterInfo.emFilterOffset[2] = [%lu]"},
        {"EM_UPDATE_INFO_REQ_OFFSET_4", info.emFilterOffset[3], "m_modemEMFilterInfo.emFilterOffset[3] = [%lu]"},
    };
    for (const auto& k : keys) {
        if (!Is(tokens[0], k.key)) continue;
        uint64_t value = 0;
        if (!ParseNumber(tokens[1], value)) return false;
        k.member = {true, value};
        MDM_LOGW(k.message, static_cast<unsigned long>(value));
        return true;
    }
    MDM_LOGW("EMFilterInfoCollector skip the unkonown token string [%s]", tokens[0]);
    return true;
}

// Takes one KEY(value) token per line. RRC_MAJOR_VERSION(15) stores a loaded 15 in the slot of
// that key's enum value, where MDInfo_GetProtocolVersion reads it.
bool FrameDecoder::ProtocolVersionInfoCollector(char** tokens, size_t count, FrameDecoder* decoder, void*) {
    if (tokens == nullptr || decoder == nullptr || count != 1) return false;
    static const struct {
        const char* key;
        PROTOCOL_STACK_VERSION_TYPE type;
        const char* message;
    } keys[] = {
        {"RRC_MAJOR_VERSION", RRC_MAJOR_VERSION, "RRC major version [%ld]"},
        {"RRC_MINOR_VERSION", RRC_MINOR_VERSION, "RRC minor version [%ld]"},
        {"RRC_RELEASE_VERSION", RRC_RELEASE_VERSION, "RRC release version [%ld]"},
        {"NAS_MAJOR_VERSION", NAS_MAJOR_VERSION, "NAS major version [%ld]"},
        {"NAS_MINOR_VERSION", NAS_MINOR_VERSION, "NAS minor version [%ld]"},
        {"NAS_RELEASE_VERSION", NAS_RELEASE_VERSION, "NAS release version [%ld]"},
        {"EMAC_MAJOR_VERSION", EMAC_MAJOR_VERSION, "MAC major version [%ld]"},
        {"EMAC_MINOR_VERSION", EMAC_MINOR_VERSION, "MAC minor version [%ld]"},
        {"EMAC_RELEASE_VERSION", EMAC_RELEASE_VERSION, "MAC release version [%ld]"},
        {"ERLC_MAJOR_VERSION", ERLC_MAJOR_VERSION, "RLC major version [%ld]"},
        {"ERLC_MINOR_VERSION", ERLC_MINOR_VERSION, "RLC minor version [%ld]"},
        {"ERLC_RELEASE_VERSION", ERLC_RELEASE_VERSION, "RLC release version [%ld]"},
        {"EPDCP_MAJOR_VERSION", EPDCP_MAJOR_VERSION, "PDCP major version [%ld]"},
        {"EPDCP_MINOR_VERSION", EPDCP_MINOR_VERSION, "PDCP minor version [%ld]"},
        {"EPDCP_RELEASE_VERSION", EPDCP_RELEASE_VERSION, "PDCP release version [%ld]"},
    };
    const char* name = nullptr;
    size_t nameLen = 0;
    const char* valueText = nullptr;
    // The value is left as text until the key is known, so an unknown key is accepted even when
    // its value is not a number. A token without both parentheses still fails.
    if (!SplitNameWithID(tokens[0], name, nameLen, valueText)) return false;
    for (const auto& k : keys) {
        // The length test comes first because strncmp alone would accept a shortened name: RRC
        // would match RRC_MAJOR_VERSION over its three characters.
        if (std::strlen(k.key) != nameLen || std::strncmp(k.key, name, nameLen) != 0) continue;
        uint64_t value = 0;
        if (!ParseNumber(valueText, value)) return false;
        decoder->m_modemProtocolVersionInfo[k.type] = {true, value};
        MDM_LOGD(k.message, static_cast<long>(value));
        return true;
    }
    return true;
}

bool FrameDecoder::TimeInfoCollector(char** tokens, size_t count, FrameDecoder* decoder, void*) {
    if (tokens == nullptr || decoder == nullptr || count == 0) {
        MDM_LOGE("TimeInfoCollector failed. Field count [%zu] == 0", count);
        return false;
    }
    static constexpr char kKey[] = "TIMESTAMP_PRECISION";
    // Only the leading characters are compared, since the value in parentheses follows in the same
    // token. The minus one leaves the terminator of kKey out of the comparison.
    if (std::strncmp(tokens[0], kKey, sizeof kKey - 1) != 0) {
        MDM_LOGW("TimeInfoCollector skip the unkonown token string [%s]", tokens[0]);
        return true;
    }
    // Extra tokens make the line be skipped, not the load fail, and any precision stored earlier
    // stays.
    if (count > 1) {
        MDM_LOGW("TimeInfoCollector skip the unkonown precision token[1] [%s]", tokens[1]);
        return true;
    }
    const char* name = nullptr;
    size_t nameLen = 0;
    uint64_t value = 0;
    if (!ParseNameWithID(tokens[0], name, nameLen, value)) return false;
    decoder->m_modemTimeInfo.timeStampPrecision = {true, value};
    MDM_LOGW("TimeInfoCollector, m_modemTimeInfo.timeStampPrecision = [%lu]", static_cast<unsigned long>(value));
    return true;
}

}  // namespace libmdmonitor
