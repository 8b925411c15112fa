#include "AsnEncoder.h"

#include <cstring>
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

// asn1c's output callback into a bounded buffer: tags and short lengths come one byte at a time, so those
// are stored without a copy call.
struct Sink {
    unsigned char* at;
    size_t left;
};
int Put(const void* buffer, size_t size, void* key) {
    auto* sink = static_cast<Sink*>(key);
    if (size > sink->left) return -1;
    if (size == 0) return 0;  // an empty piece may come without a buffer
    if (size == 1)
        *sink->at = *static_cast<const unsigned char*>(buffer);
    else
        std::memcpy(sink->at, buffer, size);
    sink->at += size;
    sink->left -= size;
    return 0;
}

// The encoding of the structure into [out, out + capacity): its length, or -1 when it does not fit or does
// not encode.
ssize_t EncodeInto(asn_TYPE_descriptor_t* d, void* structure, unsigned char* out, size_t capacity) {
    Sink sink{out, capacity};
    return d->der_encoder(d, structure, 0, 0, Put, &sink).encoded;
}

}  // namespace

MDMI_EXPORT const unsigned char* AsnEncoder::Encode(const asn_TYPE_descriptor_t* descriptor,
                                                    const void* structure, size_t& length) {
    length = 0;
    if (descriptor == nullptr || structure == nullptr) return nullptr;
    EncoderState& state = g_state;
    auto* d = const_cast<asn_TYPE_descriptor_t*>(descriptor);
    auto* sptr = const_cast<void*>(structure);
    const ssize_t fitted = EncodeInto(d, sptr, state.fixed, sizeof state.fixed);
    if (fitted > 0) {
        length = static_cast<size_t>(fitted);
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
        if (!out.empty() && EncodeInto(d, sptr, out.data(), out.size()) == counted.encoded) {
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
