/*
 * Builds HIDL call statuses and renders them as text; a failed transaction carries its own error
 * code beside the exception code.
 */
#include "hidl/Status.h"

#include <cstdio>

namespace android {
namespace hardware {

Status::Status(int32_t exception, status_t errorCode, const char* message)
    : m_exception(exception), m_errorCode(errorCode), m_message(message ? message : "") {}

Status Status::fromExceptionCode(int32_t exceptionCode) { return fromExceptionCode(exceptionCode, nullptr); }

Status Status::fromExceptionCode(int32_t exceptionCode, const char* message) {
    // Only EX_TRANSACTION_FAILED gets an error code other than OK; another failure shows just in
    // the exception code.
    return Status(exceptionCode, exceptionCode == EX_TRANSACTION_FAILED ? UNKNOWN_ERROR : OK, message);
}

Status Status::fromStatusT(status_t status) {
    if (status == OK) return Status();
    return Status(EX_TRANSACTION_FAILED, status, nullptr);
}

std::string Status::description() const {
    if (m_exception == EX_NONE) return "No error";
    // Holds at most 42 characters plus the terminator; the message is added later to the string,
    // so its length does not matter.
    char text[96];
    if (m_exception == EX_TRANSACTION_FAILED)
        std::snprintf(text, sizeof(text), "Status(EX_TRANSACTION_FAILED): %d", static_cast<int>(m_errorCode));
    else
        std::snprintf(text, sizeof(text), "Status(%d)", static_cast<int>(m_exception));
    std::string result(text);
    if (!m_message.empty()) result += ": " + m_message;
    return result;
}

}  // namespace hardware
}  // namespace android
