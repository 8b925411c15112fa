#include "AsnEncoder.h"

#include <exception>
#include <vector>

#include "asn_application.h"
#include "der_encoder.h"
#include "mdmi_platform/export.h"

namespace {

// The last encoding (alive at least until the structure is released, as the translators expect) and whether
// an encoding failed since the framework last asked. The host serialises translations (as for the current
// input of BaseTranslator), so one state serves every translation.
struct EncoderState {
    std::vector<unsigned char> encoding;
    bool failed = false;
};
EncoderState g_state;

// asn1c's output callback: an exception must not unwind through the C encoder.
int Append(const void* buffer, size_t size, void* key) {
    try {
        auto* out = static_cast<std::vector<unsigned char>*>(key);
        const auto* p = static_cast<const unsigned char*>(buffer);
        out->insert(out->end(), p, p + size);
        return 0;
    } catch (const std::exception&) {
        return -1;
    }
}

}  // namespace

MDMI_EXPORT const unsigned char* AsnEncoder::Encode(const asn_TYPE_descriptor_t* descriptor,
                                                    const void* structure, size_t& length) {
    length = 0;
    if (descriptor == nullptr || structure == nullptr) return nullptr;
    EncoderState& state = g_state;
    std::vector<unsigned char>& out = state.encoding;
    out.clear();
    asn_enc_rval_t rv = der_encode(const_cast<asn_TYPE_descriptor_t*>(descriptor), const_cast<void*>(structure),
                                   Append, &out);
    if (rv.encoded < 0 || out.empty()) {
        out.clear();
        state.failed = true;
        return nullptr;
    }
    length = out.size();
    return out.data();
}

MDMI_EXPORT bool AsnEncoder::TakeFailure() {
    EncoderState& state = g_state;
    const bool failed = state.failed;
    state.failed = false;
    return failed;
}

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
