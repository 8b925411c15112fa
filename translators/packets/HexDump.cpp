// Hex dumps of packet bytes for debugging.
#include <android/log.h>

#include <cstdlib>

#include "base/HexText.h"
#include "translators/packets/PacketSubmit.h"

namespace {

// Two upper-case hexadecimal digits per byte into a buffer of 2 * length + 1 bytes, NUL-terminated.
void WriteHex(const unsigned char* data, size_t length, unsigned char* out) {
    *mdmi_base::WriteHex(data, length, reinterpret_cast<char*>(out)) = '\0';
}

unsigned char* NewHexBuffer(size_t length) {
    return static_cast<unsigned char*>(std::calloc(2 * length + 1, 1));
}

}  // namespace

MDMI_EXPORT void printPayload(unsigned char* data, unsigned length) {
    // The dump is built only when its line will be written.
    if (!__android_log_is_loggable(ANDROID_LOG_DEBUG, "fooBar", ANDROID_LOG_DEFAULT)) return;
    const size_t n = data == nullptr ? 0 : length;
    unsigned char* text = NewHexBuffer(n);
    if (text != nullptr) WriteHex(data, n, text);
    __android_log_print(ANDROID_LOG_DEBUG, "fooBar", "Payload: %s",
                        text == nullptr ? "" : reinterpret_cast<const char*>(text));
    std::free(text);
}

MDMI_EXPORT unsigned char* printBufHex(unsigned char* data, unsigned length, unsigned char** out) {
    const size_t n = data == nullptr ? 0 : length;
    unsigned char* text = NewHexBuffer(n);
    if (out != nullptr) *out = text;
    if (text != nullptr) WriteHex(data, n, text);
    return text;
}
