#include "AsnEncoder.h"

#include <exception>
#include <vector>

#include "asn_application.h"
#include "der_encoder.h"
#include "mdmi_platform/export.h"

namespace {

// The last encoding (alive at least until the structure is released, as the translators expect). The host
// serialises translations (as for the current input of BaseTranslator), so one state serves every
// translation. Most values fit the fixed buffer and are
// encoded into it in one pass, without a heap call; a longer one goes to a buffer of its exact size.
struct EncoderState {
    unsigned char fixed[4096];
    std::vector<unsigned char> grown;
};
EncoderState g_state;

}  // namespace

MDMI_EXPORT const unsigned char* AsnEncoder::Encode(const asn_TYPE_descriptor_t* descriptor,
                                                    const void* structure, size_t& length) {
    length = 0;
    if (descriptor == nullptr || structure == nullptr) return nullptr;
    EncoderState& state = g_state;
    auto* d = const_cast<asn_TYPE_descriptor_t*>(descriptor);
    auto* sptr = const_cast<void*>(structure);
    const asn_enc_rval_t fitted = der_encode_to_buffer(d, sptr, state.fixed, sizeof state.fixed);
    if (fitted.encoded > 0) {
        length = static_cast<size_t>(fitted.encoded);
        return state.fixed;
    }
    // Longer than the fixed buffer, or not encodable: a pass that only counts tells which, and gives the size
    // of the buffer the value is then encoded into.
    std::vector<unsigned char>& out = state.grown;
    const asn_enc_rval_t counted = der_encode(d, sptr, nullptr, nullptr);
    if (counted.encoded > 0) {
        try {
            out.resize(static_cast<size_t>(counted.encoded));
        } catch (const std::exception&) {
            out.clear();
        }
        if (!out.empty() && der_encode_to_buffer(d, sptr, out.data(), out.size()).encoded == counted.encoded) {
            length = out.size();
            return out.data();
        }
    }
    out.clear();
    s_failed = true;
    return nullptr;
}

MDMI_EXPORT bool AsnEncoder::s_failed = false;

MDMI_EXPORT void AsnEncoder::FreeAsnBuf(const asn_TYPE_descriptor_t* descriptor, void* structure) {
    // The encoding is left for the next Encode to replace: the caller has stored what it needed.
    if (descriptor == nullptr || structure == nullptr) return;
    auto* d = const_cast<asn_TYPE_descriptor_t*>(descriptor);
    d->free_struct(d, structure, 1 /* contents only */);
}

MDMI_EXPORT void AsnEncoder::FreeAsnBufStruct(const asn_TYPE_descriptor_t* descriptor, void* structure) {
    if (descriptor == nullptr || structure == nullptr) return;
    auto* d = const_cast<asn_TYPE_descriptor_t*>(descriptor);
    d->free_struct(d, structure, 0);
}
