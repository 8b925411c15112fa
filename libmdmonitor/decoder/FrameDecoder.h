// The layout-driven decoder of modem DHL frames. A layout description file, shipped with each modem build,
// says where the message ID, the SIM field and every named field lie; the decoder loads it once and then
// classifies frames and reads their fields by name. Every read is bounded by the frame length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "libmdmonitor/core/LogCache.h"
#include "libmdmonitor/core/MonitorVocabulary.h"
#include "libmdmonitor/decoder/FrameInfo.h"
#include "mdmi_platform/export.h"

namespace libmdmonitor {

// Block kinds of the IP data chain inside a peer buffer.
enum R8_DATA_TYPE : int32_t {
    R8_DATA_GPD = 0,
    R8_DATA_BD = 1,
    R8_DATA_RAW = 2,
};

// Protocol stack versions the layout declares under 3GPP_VERSION_INFO.
enum PROTOCOL_STACK_VERSION_TYPE : int32_t {
    EMAC_MAJOR_VERSION = 0,
    EMAC_MINOR_VERSION = 1,
    EMAC_RELEASE_VERSION = 2,
    ERLC_MAJOR_VERSION = 3,
    ERLC_MINOR_VERSION = 4,
    ERLC_RELEASE_VERSION = 5,
    EPDCP_MAJOR_VERSION = 6,
    EPDCP_MINOR_VERSION = 7,
    EPDCP_RELEASE_VERSION = 8,
    RRC_MAJOR_VERSION = 9,
    RRC_MINOR_VERSION = 10,
    RRC_RELEASE_VERSION = 11,
    NAS_MAJOR_VERSION = 12,
    NAS_MINOR_VERSION = 13,
    NAS_RELEASE_VERSION = 14,
};
constexpr size_t PROTOCOL_STACK_VERSION_COUNT = 15;

// Where a value lies in a frame: offset and size in bytes from the frame start.
struct FIELD_INFO {
    bool valid;
    uint64_t offset;
    uint64_t size;
};

// Field maps compare transparently so that a lookup by C string builds no std::string.
using FieldMap = std::map<std::string, FIELD_INFO, std::less<>>;
template <typename T>
using NameMap = std::map<std::string, T, std::less<>>;

struct FIELD_TRACE {
    uint64_t otaMsgOffset = 0;
    std::string name;
    FieldMap fields;
};

struct FIELD_EM {
    std::string name;
    FieldMap fields;
    uint64_t peerOffset = 0;  // 0: the message has no peer buffer
    bool hasPeerHeader = true;
};

struct FIELD_OTA {
    std::string name;
};

struct FIELD_IPTrace {
    std::string name;
};

// A value of the layout that may be absent.
struct LOADED_VALUE {
    bool loaded;
    uint64_t value;
};

struct MODEM_TIME_INFO {
    LOADED_VALUE timeStampPrecision;
};

constexpr size_t EM_FILTER_SIM_COUNT = 4;
struct MODEM_EM_FILTER_INFO {
    LOADED_VALUE emFilterFieldLength;
    LOADED_VALUE emFilterTotalEMNumber;
    LOADED_VALUE emFilterOffset[EM_FILTER_SIM_COUNT];
};

class FrameDecoder;

// A section's line handler: the line's tokens, their count, the decoder being loaded and the section
// row's user data. False stops the load.
using InfoCollector = bool (*)(char** tokens, size_t count, FrameDecoder* decoder, void* userData);

struct SECTION_PARSING_INFO {
    const char* sectionName;
    InfoCollector collector;
    uintptr_t userData;
};

// Tab, line feed and space; carriage return is not whitespace in a layout file.
MDMI_EXPORT bool IsSpace(char c);
// Strips whitespace from both ends in place, moving the rest to the start of the buffer.
MDMI_EXPORT void TrimSpace(char* s);

class MDMI_EXPORT FrameDecoder {
public:
    static constexpr size_t kMaxTokens = 10;
    static constexpr size_t kLineBufferSize = 32678;
    static constexpr size_t kPathBufferSize = 4096;

    // The shared decoder of this path (null: the layout found in the default folder), loaded on first use.
    static FrameDecoder* GetInstance(const char* path);

    // Loads the layout from path, or from the file found in the default folder when path is null.
    explicit FrameDecoder(const char* path);
    virtual ~FrameDecoder();
    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;

    // ---- layout file ----
    bool LoadFromDESC(const char* path);
    // True when the layout read at construction loaded completely (the decoder keeps what it read either way).
    bool IsLoaded() const { return m_loaded; }
    static bool SearchLayoutFile(const char* folder, char* buffer, size_t bufferSize);
    static bool ExtractTokens(char* line, char** tokens, size_t& count);
    static const SECTION_PARSING_INFO* GetSectionParsingInfo(const char* name);

    static bool OTAInfoCollector(char** tokens, size_t count, FrameDecoder* decoder, void* userData);
    static bool GlobalIDCollector(char** tokens, size_t count, FrameDecoder* decoder, void* userData);
    static bool MsgInfoCollector(char** tokens, size_t count, FrameDecoder* decoder, void* userData);
    static bool SIMInfoCollector(char** tokens, size_t count, FrameDecoder* decoder, void* userData);
    static bool IPInfoTraceIDCollector(char** tokens, size_t count, FrameDecoder* decoder, void* userData);
    static bool PeerInfoCollector(char** tokens, size_t count, FrameDecoder* decoder, void* userData);
    static bool PeerInfoWithoutHeaderCollector(char** tokens, size_t count, FrameDecoder* decoder,
                                               void* userData);
    static bool MsgEMIDMappingCollector(char** tokens, size_t count, FrameDecoder* decoder, void* userData);
    static bool EMFilterInfoCollector(char** tokens, size_t count, FrameDecoder* decoder, void* userData);
    static bool ProtocolVersionInfoCollector(char** tokens, size_t count, FrameDecoder* decoder,
                                             void* userData);
    static bool TimeInfoCollector(char** tokens, size_t count, FrameDecoder* decoder, void* userData);

    // ---- frame classification ----
    // Safe on several threads at once: the layout tables are only read, and the log cache of parsed
    // frames takes its own lock.
    bool ParseFrameInfo(uint8_t dhlFrameType, uint64_t timestamp, const uint8_t* data, size_t len,
                        FRAME_INFO& info);
    bool ParseTrapInfo(TRAP_TYPE type, uint64_t timestamp, const uint8_t* data, size_t len, FRAME_INFO& info);

    // ---- bounded reads ----
    // nBytes of 1, 2, 4 or 8 little-endian bytes at p; avail is how many bytes p may be read from.
    bool GetValueFromBuffer(const uint8_t* p, size_t avail, size_t nBytes, bool isSigned, int64_t& value) const;

    bool GetMsgID(const uint8_t* data, size_t len, uint64_t& msgID) const;
    bool GetMsgSIMIdx(const uint8_t* data, size_t len, uint32_t& sim) const;
    bool GetOTATraceID(const uint8_t* data, size_t len, uint64_t& traceID) const;
    bool GetOTASIMIdx(const uint8_t* data, size_t len, uint32_t& sim) const;

    // ---- OTA block of an index trace ----
    bool GetOTAOffset(uint64_t traceID, const uint8_t* data, size_t len, uint64_t& offset, bool searchMagic) const;
    bool GetOTAGlobalID(uint64_t traceID, const uint8_t* data, size_t len, uint64_t& globalID,
                        bool searchMagic) const;
    const uint8_t* GetOTARawData(uint64_t& rawLen, uint64_t traceID, const uint8_t* data, size_t len) const;

    // ---- named fields ----
    bool GetEMFieldInfoByID(uint64_t msgID, const char* field, uint64_t& offset, uint64_t& size) const;
    bool GetEMFieldVal(uint64_t msgID, const uint8_t* data, size_t len, const char* field, bool isSigned,
                       int64_t& value) const;
    // The field's first byte and min(size x count, bytes left in the frame) in outLen; null beyond the frame.
    const uint8_t* GetEMFieldBuf(uint64_t msgID, const uint8_t* data, size_t len, const char* field,
                                 size_t count, size_t& outLen) const;
    bool GetTraceFieldInfoByID(uint64_t traceID, const char* field, uint64_t& offset, uint64_t& size) const;
    bool GetTraceFieldVal(uint64_t traceID, const uint8_t* data, size_t len, const char* field, bool isSigned,
                          int64_t& value) const;
    const uint8_t* GetTraceFieldBuf(uint64_t traceID, const uint8_t* data, size_t len, const char* field,
                                    size_t count, size_t& outLen) const;

    // ---- peer buffer and IP data ----
    bool GetMsgPeerBufferOffset(uint64_t msgID, uint64_t& offset) const;
    bool GetMsgPeerBufSize(uint64_t msgID, const uint8_t* data, size_t len, uint32_t& size) const;
    const uint8_t* GetMsgPeerBufferData(uint64_t& outLen, uint64_t msgID, const uint8_t* data, size_t len) const;
    bool GetIPDataWithDataTypeAndIndex(uint64_t msgID, R8_DATA_TYPE type, int index, const uint8_t* data,
                                       size_t len, const uint8_t** out, size_t& outLen) const;

    // ---- names and IDs ----
    const char* GetMsgString(TRAP_TYPE type, uint64_t id) const;
    bool GetMsgByString(const char* name, TRAP_TYPE& type, uint64_t& id) const;
    bool GetTraceIDByString(const char* name, uint64_t& id) const;
    bool GetEMIDByMsgID(uint64_t msgID, uint64_t& emID) const;

    // ---- modem facts ----
    bool MDInfo_GetProtocolVersion(PROTOCOL_STACK_VERSION_TYPE type, int& version) const;
    int MDInfo_GetTimePrecision(uint64_t& value) const;             // 0 found, 1 not loaded
    int MDInfo_GetEMFilterFeildLength(uint64_t& value) const;       // 0 found, 1 not loaded
    int MDInfo_GetEMFilterTotalEMNumber(uint64_t& value) const;     // 0 found, 1 not loaded
    int MDInfo_GetEMFilterOffset(uint32_t simIndex, uint64_t& value) const;  // 0 found, 1 bad index, 2 not loaded
    bool IsSupportedDEF() const;

    // ---- the layout as loaded, for tools that build frames the decoder must read back ----
    const FIELD_INFO& GetMsgIDPosition() const { return m_msgID; }
    const FIELD_INFO& GetMsgSIMIdxPosition() const { return m_msgSIMIdx; }
    const FIELD_INFO& GetMsgPeerBufSizePosition() const { return m_msgPeerBufferSize; }
    const LOADED_VALUE& GetMsgPeerBufHeaderSize() const { return m_msgPeerBufferHeaderSize; }
    // The named fields of a message; null for an ID the layout does not know.
    const FieldMap* GetEMFields(uint64_t msgID) const;

    // The frame cache written by ParseFrameInfo.
    LogCache& GetLogCache() { return m_logCache; }

private:
    bool ReadPosition(const FIELD_INFO& pos, const uint8_t* data, size_t len, bool isSigned, int64_t& value) const;
    uint32_t MapSIM(uint64_t raw) const;
    bool FindOTABlock(const FIELD_TRACE& trace, const uint8_t* data, size_t len, bool searchMagic,
                      uint64_t& offset) const;
    const FIELD_EM* FindMsg(uint64_t msgID) const;
    const FIELD_TRACE* FindTrace(uint64_t traceID) const;
    const uint8_t* FieldBuf(const FIELD_INFO& info, const uint8_t* data, size_t len, size_t count,
                            size_t& outLen) const;
    bool FieldVal(const FIELD_INFO& info, const uint8_t* data, size_t len, bool isSigned, int64_t& value) const;
    FIELD_EM& MsgEntry(uint64_t msgID, const char* name, size_t nameLen, bool hasPeerHeader, bool& created);
    static bool PeerCollector(char** tokens, size_t count, FrameDecoder* decoder, bool hasPeerHeader,
                              const char* who);

    FIELD_INFO m_otaTraceID = {};
    FIELD_INFO m_otaSIMIdx = {};
    FIELD_INFO m_msgID = {};
    FIELD_INFO m_msgSIMIdx = {};
    FIELD_INFO m_msgPeerBufferSize = {};
    LOADED_VALUE m_msgPeerBufferHeaderSize = {};
    std::map<uint64_t, FIELD_TRACE> m_mapTrace;
    NameMap<uint64_t> m_mapTraceName;
    std::map<uint64_t, FIELD_OTA> m_mapOTA;
    NameMap<uint64_t> m_mapOTAName;
    std::map<uint64_t, FIELD_EM> m_mapMsg;
    NameMap<uint64_t> m_mapMsgName;
    std::map<uint64_t, uint64_t> m_mapEMID;
    std::map<uint64_t, FIELD_IPTrace> m_mapIPTrace;
    NameMap<uint64_t> m_mapIPTraceName;
    std::vector<std::set<uint64_t>> m_simInfo;
    LOADED_VALUE m_modemProtocolVersionInfo[PROTOCOL_STACK_VERSION_COUNT] = {};
    MODEM_TIME_INFO m_modemTimeInfo = {};
    MODEM_EM_FILTER_INFO m_modemEMFilterInfo = {};
    LogCache m_logCache;
    bool m_loaded = false;
};

}  // namespace libmdmonitor
