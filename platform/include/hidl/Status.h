// Transport status of a HIDL call (android::hardware::Status) and the Return<T> a call yields.
#pragma once

#include <utils/Errors.h>

#include <cstdint>
#include <string>
#include <utility>

#include "mdmi_platform/export.h"

namespace android {
namespace hardware {

class MDMI_EXPORT Status final {
public:
    enum Exception : int32_t {
        EX_NONE = 0,
        EX_SECURITY = -1,
        EX_BAD_PARCELABLE = -2,
        EX_ILLEGAL_ARGUMENT = -3,
        EX_NULL_POINTER = -4,
        EX_ILLEGAL_STATE = -5,
        EX_NETWORK_MAIN_THREAD = -6,
        EX_UNSUPPORTED_OPERATION = -7,
        EX_HAS_REPLY_HEADER = -128,
        EX_TRANSACTION_FAILED = -129,
    };

    static Status ok() { return Status(); }
    static Status fromExceptionCode(int32_t exceptionCode);
    static Status fromExceptionCode(int32_t exceptionCode, const char* message);
    // A transport error (DEAD_OBJECT, FAILED_TRANSACTION, ...); OK gives a good status.
    static Status fromStatusT(status_t status);

    Status() = default;

    bool isOk() const { return m_exception == EX_NONE; }
    int32_t exceptionCode() const { return m_exception; }
    status_t transactionError() const { return m_exception == EX_TRANSACTION_FAILED ? m_errorCode : OK; }
    const std::string& exceptionMessage() const { return m_message; }
    std::string description() const;

private:
    Status(int32_t exception, status_t errorCode, const char* message);

    int32_t m_exception = EX_NONE;
    status_t m_errorCode = OK;
    std::string m_message;
};

namespace details {
// What every Return<T> carries: the transport status of the call.
class return_status {
public:
    return_status() = default;
    return_status(Status s) : m_status(std::move(s)) {}

    bool isOk() const { return m_status.isOk(); }
    bool isDeadObject() const { return m_status.transactionError() == DEAD_OBJECT; }
    const Status& getStatus() const { return m_status; }
    std::string description() const { return m_status.description(); }

private:
    Status m_status;
};
}  // namespace details

template <typename T>
class Return : public details::return_status {
public:
    Return(T value) : m_value(std::move(value)) {}
    Return(Status s) : details::return_status(std::move(s)), m_value() {}

    // The value of a call that did not reach its target is the type's zero.
    T withDefault(T def) const { return isOk() ? m_value : def; }
    operator T() const { return m_value; }

private:
    T m_value;
};

template <>
class Return<void> : public details::return_status {
public:
    Return() = default;
    Return(Status s) : details::return_status(std::move(s)) {}
};

inline Return<void> Void() { return Return<void>(); }

}  // namespace hardware
}  // namespace android
