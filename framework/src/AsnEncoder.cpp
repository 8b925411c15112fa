#include "AsnEncoder.h"

#include <exception>
#include <vector>

#include "asn_application.h"
#include "der_encoder.h"
#include "mdmi_platform/export.h"

namespace {

// The last encoding stays alive until the structure is released, as the translators expect.
thread_local std::vector<unsigned char> t_encoding;

thread_local bool t_failed = false;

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
    t_encoding.clear();
    asn_enc_rval_t rv = der_encode(const_cast<asn_TYPE_descriptor_t*>(descriptor), const_cast<void*>(structure),
                                   Append, &t_encoding);
    if (rv.encoded < 0 || t_encoding.empty()) {
        t_encoding.clear();
        t_failed = true;
        return nullptr;
    }
    length = t_encoding.size();
    return t_encoding.data();
}

MDMI_EXPORT bool AsnEncoder::TakeFailure() {
    const bool failed = t_failed;
    t_failed = false;
    return failed;
}

MDMI_EXPORT void AsnEncoder::FreeAsnBuf(const asn_TYPE_descriptor_t* descriptor, void* structure) {
    t_encoding.clear();
    if (descriptor == nullptr || structure == nullptr) return;
    auto* d = const_cast<asn_TYPE_descriptor_t*>(descriptor);
    d->free_struct(d, structure, 1 /* contents only */);
}

MDMI_EXPORT void AsnEncoder::FreeAsnBufStruct(const asn_TYPE_descriptor_t* descriptor, void* structure) {
    t_encoding.clear();
    if (descriptor == nullptr || structure == nullptr) return;
    auto* d = const_cast<asn_TYPE_descriptor_t*>(descriptor);
    d->free_struct(d, structure, 0);
}
