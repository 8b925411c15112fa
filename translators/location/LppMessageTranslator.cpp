// lppMessage: the LPP messages of the modem ("MSG_ID_EM_LPP_MSG_INFO_IND"). A message of up to 3000 bytes
// comes in one piece; a longer one comes in segments, gathered until their lengths reach its total.
#include <cstring>

#include "LppMessage.h"
#include "translators/common/TranslatorForm.h"

namespace {

using namespace mdmi::form;

constexpr size_t kMaxPiece = 3000;  // the bytes of one EM message, and the longest message in one piece

// The LPP message being gathered, kept for the life of the process: a partly gathered message outlives
// the translator objects (finalize and initialize make new ones). `offset` is where the next segment
// goes; 0 means that no message is being gathered.
class LppReassembly {
public:
    static constexpr size_t kCapacity = 7915;

    // Copies a segment of `n` bytes at the offset and moves the offset on by the segment's announced
    // length. False, with the message dropped, when either would run past the buffer.
    bool add(const uint8_t* bytes, size_t n, int32_t announced) {
        if (m_offset == 0) std::memset(m_bytes, 0, sizeof m_bytes);
        if (announced < 0 || n > kCapacity - m_offset || static_cast<size_t>(announced) > kCapacity - m_offset) {
            drop();
            return false;
        }
        std::memcpy(m_bytes + m_offset, bytes, n);
        m_offset = static_cast<uint16_t>(m_offset + announced);
        return true;
    }
    void drop() { m_offset = 0; }
    uint16_t offset() const { return m_offset; }
    const uint8_t* bytes() const { return m_bytes; }

private:
    uint8_t m_bytes[kCapacity];
    uint16_t m_offset = 0;
};

LppReassembly g_lppMessage;

}  // namespace

class translator_class_MDMI_lppMessage : public BaseTranslator {
public:
    using BaseTranslator::BaseTranslator;

    void TranslateEx(KpiObj& kpiObj) override {
        const uint8_t* unused = nullptr;
        size_t none = 0;
        if (Select(*this, Em("MSG_ID_EM_LPP_MSG_INFO_IND"), unused, none) != Selected::Body) return;
        uint32_t length = 0;
        const uint8_t* piece = GetFieldBuf("rawMessagePDU[0]", kMaxPiece, length);
        if (piece == nullptr || length == 0) {
            g_lppMessage.drop();
            SkipTranslate();
            return;
        }
        EmFieldReader fields(*this);
        const uint16_t total = static_cast<uint16_t>(fields.u32("totalMessageLength"));
        if (!fields.ok()) {
            SkipTranslate();
            return;
        }
        if (total <= kMaxPiece) {
            // A message in one piece replaces any partly gathered one.
            g_lppMessage.drop();
            report(kpiObj, fields, piece, length);
            return;
        }
        const int32_t announced = fields.i32("rawMessagePDULength");
        if (!fields.ok()) {
            SkipTranslate();
            return;
        }
        if (!g_lppMessage.add(piece, length, announced) || total > g_lppMessage.offset()) {
            m_result = false;  // more segments follow (or the message was dropped)
            return;
        }
        report(kpiObj, fields, g_lppMessage.bytes(), g_lppMessage.offset());
        g_lppMessage.drop();
    }

private:
    // Member 1 the message type, member 2 its bytes.
    void report(KpiObj& kpiObj, EmFieldReader& fields, const uint8_t* bytes, size_t n) {
        mdmi::AsnValue<LppMessage_t> v(asnDescriptor());
        v->lppType = fields.i32("lppType");
        if (!fields.ok()) {
            SkipTranslate();
            return;
        }
        if (mdmi::SetOctets(v->message, bytes, n)) v.encodeInto(kpiObj);
    }
};
MDMI_REGISTER_TRANSLATOR(lppMessage);
