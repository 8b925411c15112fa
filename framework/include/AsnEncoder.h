// DER encoding of MDMI values with asn1c, and the release of what the translators attached to them.
#pragma once

#include "mdmi_platform/export.h"

#include <cstddef>

#include "asn_application.h"

class MDMI_EXPORT AsnEncoder {
public:
    // The DER encoding of the structure, or null. The bytes stay owned by the encoder (one for the process) until
    // FreeAsnBuf or FreeAsnBufStruct is called for the structure.
    static const unsigned char* Encode(const asn_TYPE_descriptor_t* descriptor, const void* structure,
                                       size_t& length);
    // Frees the members hanging off a caller-held (stack) structure and the last encoding; the structure
    // itself stays where it is and must be zeroed before it is filled again.
    static void FreeAsnBuf(const asn_TYPE_descriptor_t* descriptor, void* structure);
    // Frees a heap structure whole, with its members, and the last encoding.
    static void FreeAsnBufStruct(const asn_TYPE_descriptor_t* descriptor, void* structure);
    // True when an Encode failed since the last call; clears the mark.
    static bool TakeFailure() {
        const bool failed = s_failed;
        s_failed = false;
        return failed;
    }

private:
    // An Encode failed since the framework last asked; the host serialises translations.
    static bool s_failed;
};
