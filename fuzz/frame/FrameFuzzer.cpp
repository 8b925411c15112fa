// A frame on the fixture layout: classification, trap info, EM and trace fields, the OTA block, the peer
// buffer and the IP block walk. The frame lives in a buffer of exactly its length, so ASan sees any read
// past it; beyond that, every pointer handed back lies inside the frame, every field of the message read by
// name gives the little-endian value at its offset when it fits and nothing when it does not, and a parse
// fills only what it found.
#include <cstring>
#include <memory>
#include <vector>

#include "common/FuzzSupport.h"
#include "common/LayoutFields.h"
#include "libmdmonitor/decoder/FrameDecoder.h"

using namespace libmdmonitor;

namespace {

const std::string kLayout = MDMI_SOURCE_DIR "/tests/fixtures/layout/mdm_layout_desc_kvn_nr16.dat";
FrameDecoder* g_decoder = nullptr;
fuzz::LayoutFields g_fields;

// The flag em picks the accessor family, EM or trace, and id must be one the decoder has just read
// from this frame. The fields come from the fixture layout, so their offsets may lie beyond a
// short frame.
void CheckFields(const std::vector<fuzz::LayoutField>& fields, bool em, uint64_t id, const uint8_t* f, size_t len) {
    for (const fuzz::LayoutField& field : fields) {
        int64_t v = 0;
        // Comparing the size with what is left after the offset avoids a sum that could wrap. With
        // len 10, offset 8 and size 4, the offset passes but 4 exceeds the remaining 2, so the
        // field does not fit.
        const bool fits = field.offset <= len && field.size <= len - field.offset;
        const bool read = em ? g_decoder->GetEMFieldVal(id, f, len, field.name.c_str(), false, v)
                             : g_decoder->GetTraceFieldVal(id, f, len, field.name.c_str(), false, v);
        // Only these widths have an exact expectation. For other sizes the decoder may refuse a
        // field that fits, but must not report success for one that does not.
        if (field.size == 1 || field.size == 2 || field.size == 4 || field.size == 8) {
            FUZZ_CHECK(read == fits, "field %s read %d, fits %d", field.name.c_str(), read, fits);
            if (read)
                FUZZ_CHECK(v == fuzz::LittleEndian(f + field.offset, field.size, false), "field %s value",
                           field.name.c_str());
        } else {
            FUZZ_CHECK(!read || fits, "field %s read past the frame", field.name.c_str());
        }
        // SIZE_MAX wraps if it is multiplied by a field size of two or more, so the returned
        // length has to stay inside the frame even then.
        for (size_t count : {size_t{1}, size_t{3}, SIZE_MAX}) {
            size_t outLen = 0;
            const uint8_t* p = em ? g_decoder->GetEMFieldBuf(id, f, len, field.name.c_str(), count, outLen)
                                  : g_decoder->GetTraceFieldBuf(id, f, len, field.name.c_str(), count, outLen);
            FUZZ_CHECK(fuzz::Inside(p, outLen, f, len), "field %s buffer outside the frame", field.name.c_str());
            if (p != nullptr) FUZZ_CHECK(p == f + field.offset, "field %s buffer offset", field.name.c_str());
        }
    }
}

}  // namespace

// Runs once before the first input. The decoder and field tables it builds are shared by all
// inputs, and the load is checked before the fields are read through the decoder.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLogs();
    g_decoder = new FrameDecoder(kLayout.c_str());
    FUZZ_CHECK(g_decoder->IsLoaded(), "the fixture layout does not load");
    g_fields = fuzz::ReadLayoutFields(kLayout, *g_decoder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const uint8_t kTypes[] = {DHL_PRIMITIVE, DHL_INDEX_TRACE, DHL_TIME_INFO, DHL_ICD_TUNNELING, 7};
    // The first input byte selects the type and the rest is the frame. A byte of 13 gives 13 % 5 =
    // 3, DHL_ICD_TUNNELING. The type steers only ParseFrameInfo; the later calls ignore it.
    const uint8_t type = kTypes[data[0] % sizeof kTypes];
    const size_t len = size - 1;
    // An empty frame still gets one byte of storage so that memcpy has a valid target, but the
    // decoder is then handed null with length 0.
    std::unique_ptr<uint8_t[]> frame(new uint8_t[len == 0 ? 1 : len]);
    std::memcpy(frame.get(), data + 1, len);
    const uint8_t* f = len == 0 ? nullptr : frame.get();

    FRAME_INFO info = {};
    (void)g_decoder->ParseFrameInfo(type, 1, f, len, info);
    uint64_t msgID = 0, traceID = 0, globalID = 0, offset = 0, rawLen = 0;
    uint32_t sim = 0;
    if (g_decoder->GetMsgID(f, len, msgID)) {
        (void)g_decoder->GetMsgSIMIdx(f, len, sim);
        // An ID the fixture has no fields for skips only the field checks; the peer buffer and IP
        // calls below still run with it.
        auto it = g_fields.em.find(msgID);
        if (it != g_fields.em.end()) CheckFields(it->second, true, msgID, f, len);
        uint32_t peerSize = 0;
        (void)g_decoder->GetMsgPeerBufSize(msgID, f, len, peerSize);
        const uint8_t* peer = g_decoder->GetMsgPeerBufferData(rawLen, msgID, f, len);
        FUZZ_CHECK(fuzz::Inside(peer, rawLen, f, len), "peer buffer outside the frame");
        // A refusal is fine for each type and index; only a reported success has its block
        // checked.
        for (R8_DATA_TYPE t : {R8_DATA_GPD, R8_DATA_BD, R8_DATA_RAW}) {
            for (int index = 0; index < 4; ++index) {
                const uint8_t* ip = nullptr;
                size_t ipLen = 0;
                if (g_decoder->GetIPDataWithDataTypeAndIndex(msgID, t, index, f, len, &ip, ipLen))
                    FUZZ_CHECK(fuzz::Inside(ip, ipLen, f, len), "IP block outside the frame");
            }
        }
    }
    // Not an alternative to the EM branch: the same bytes are tried both ways, whatever type was
    // drawn.
    if (g_decoder->GetOTATraceID(f, len, traceID)) {
        (void)g_decoder->GetOTASIMIdx(f, len, sim);
        auto it = g_fields.trace.find(traceID);
        if (it != g_fields.trace.end()) CheckFields(it->second, false, traceID, f, len);
        for (bool magic : {false, true}) {
            (void)g_decoder->GetOTAOffset(traceID, f, len, offset, magic);
            (void)g_decoder->GetOTAGlobalID(traceID, f, len, globalID, magic);
        }
        const uint8_t* ota = g_decoder->GetOTARawData(rawLen, traceID, f, len);
        FUZZ_CHECK(fuzz::Inside(ota, rawLen, f, len), "OTA block outside the frame");
    }
    // Each trap type is tried on the same frame, matching or not, with a freshly zeroed result so
    // that nothing carries over from the previous type.
    for (TRAP_TYPE t : {TRAP_TYPE_OTA, TRAP_TYPE_EM, TRAP_TYPE_PSTIME, TRAP_TYPE_ICD_RECORD, TRAP_TYPE_NONE}) {
        FRAME_INFO trap = {};
        (void)g_decoder->ParseTrapInfo(t, 1, f, len, trap);
    }
    return 0;
}
