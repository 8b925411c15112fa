#include "libmdmonitor/core/FrameDigest.h"

#include <openssl/evp.h>

namespace libmdmonitor {

void FrameDigestHex(const uint8_t* data, size_t len, char (&out)[kFrameDigestTextSize]) {
    static const char kHex[] = "0123456789abcdef";
    out[0] = '\0';
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLen = 0;
    static const uint8_t kNothing = 0;
    if (EVP_Digest(data != nullptr ? data : &kNothing, data != nullptr ? len : 0, digest, &digestLen, EVP_md5(),
                   nullptr) != 1 ||
        digestLen != 16)
        return;
    for (unsigned int i = 0; i < digestLen; ++i) {
        out[2 * i] = kHex[digest[i] >> 4];
        out[2 * i + 1] = kHex[digest[i] & 0xF];
    }
    out[32] = '\0';
}

}  // namespace libmdmonitor
