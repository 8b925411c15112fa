/*
 * Computes an MD5 digest through OpenSSL and writes it as hex text; out stays an empty string
 * unless the digest succeeds.
 */
#include "libmdmonitor/core/FrameDigest.h"

#include <openssl/evp.h>

#include "base/HexText.h"

namespace libmdmonitor {

void FrameDigestHex(const uint8_t* data, size_t len, char (&out)[kFrameDigestTextSize]) {
    out[0] = '\0';
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLen = 0;
    static const uint8_t kNothing = 0;
    // Null data is hashed as zero bytes from a valid pointer.
    if (EVP_Digest(data != nullptr ? data : &kNothing, data != nullptr ? len : 0, digest, &digestLen, EVP_md5(),
                   nullptr) != 1 ||
        digestLen != 16)
        return;
    mdmi_base::WriteHex(digest, digestLen, out, mdmi_base::kLowerHexDigits);
    out[32] = '\0';
}

}  // namespace libmdmonitor
