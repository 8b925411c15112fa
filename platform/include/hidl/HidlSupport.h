// HIDL support types: hidl_vec (a vector that may refer to bytes it does not own) and the death
// recipient through which a client learns that a service's process went away.
#pragma once

#include <android/log.h>
#include <utils/RefBase.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "hidl/Status.h"
#include "mdmi_platform/tsan_refs.h"

namespace android {
namespace hidl {
namespace base {
namespace V1_0 {
struct IBase;
}  // namespace V1_0
}  // namespace base
}  // namespace hidl

namespace hardware {

// Told when a service it was linked to (IBase::linkToDeath) dies; called on a thread of the HIDL runtime.
struct hidl_death_recipient : public virtual RefBase {
    virtual void serviceDied(uint64_t cookie, const wp<hidl::base::V1_0::IBase>& who) = 0;
    MDMI_TSAN_LAST_STRONG_REF
};

// A counted array with a 32-bit size, either owning its elements or referring to someone else's
// (setToExternal), which lets a caller hand bytes to a call without copying them.
template <typename T>
struct hidl_vec {
    hidl_vec() = default;
    explicit hidl_vec(size_t size) { resize(size); }
    hidl_vec(std::initializer_list<T> list) { assignCopy(list.begin(), list.size()); }
    hidl_vec(const std::vector<T>& other) { assignCopy(other.data(), other.size()); }
    hidl_vec(const hidl_vec<T>& other) { assignCopy(other.m_buffer, other.m_size); }
    hidl_vec(hidl_vec<T>&& other) noexcept
        : m_buffer(other.m_buffer), m_size(other.m_size), m_ownsBuffer(other.m_ownsBuffer) {
        other.m_buffer = nullptr;
        other.m_size = 0;
        other.m_ownsBuffer = true;
    }
    ~hidl_vec() { release(); }

    hidl_vec& operator=(const hidl_vec<T>& other) {
        if (this != &other) {
            release();
            assignCopy(other.m_buffer, other.m_size);
        }
        return *this;
    }
    hidl_vec& operator=(hidl_vec<T>&& other) noexcept {
        if (this != &other) {
            release();
            m_buffer = other.m_buffer;
            m_size = other.m_size;
            m_ownsBuffer = other.m_ownsBuffer;
            other.m_buffer = nullptr;
            other.m_size = 0;
            other.m_ownsBuffer = true;
        }
        return *this;
    }

    // Refers to size elements at data; with shouldOwn the vector frees them (they must come from new[]).
    void setToExternal(T* data, size_t size, bool shouldOwn = false) {
        if (size > UINT32_MAX) {
            __android_log_print(ANDROID_LOG_FATAL, "HidlSupport", "external vector size exceeds 2^32 elements.");
            std::abort();
        }
        release();
        m_buffer = data;
        m_size = static_cast<uint32_t>(size);
        m_ownsBuffer = shouldOwn;
    }

    // Hands the owned elements to the caller (null when the vector does not own them).
    T* releaseData() {
        if (!m_ownsBuffer && m_size > 0) return nullptr;
        T* data = m_buffer;
        m_buffer = nullptr;
        m_size = 0;
        m_ownsBuffer = true;
        return data;
    }

    T* data() { return m_buffer; }
    const T* data() const { return m_buffer; }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T& operator[](size_t index) { return m_buffer[index]; }
    const T& operator[](size_t index) const { return m_buffer[index]; }
    T* begin() { return m_buffer; }
    T* end() { return m_buffer + m_size; }
    const T* begin() const { return m_buffer; }
    const T* end() const { return m_buffer + m_size; }

    void resize(size_t size) {
        if (size > UINT32_MAX) {
            __android_log_print(ANDROID_LOG_FATAL, "HidlSupport", "hidl_vec can't hold more than 2^32 elements.");
            std::abort();
        }
        T* fresh = size ? new T[size]() : nullptr;
        const size_t kept = size < m_size ? size : m_size;
        for (size_t i = 0; i < kept; ++i) fresh[i] = m_buffer[i];
        release();
        m_buffer = fresh;
        m_size = static_cast<uint32_t>(size);
        m_ownsBuffer = true;
    }

    operator std::vector<T>() const { return std::vector<T>(begin(), end()); }

private:
    void release() {
        if (m_ownsBuffer) delete[] m_buffer;
        m_buffer = nullptr;
        m_size = 0;
        m_ownsBuffer = true;
    }
    void assignCopy(const T* data, size_t size) {
        if (size > UINT32_MAX) {
            __android_log_print(ANDROID_LOG_FATAL, "HidlSupport", "hidl_vec can't hold more than 2^32 elements.");
            std::abort();
        }
        m_buffer = size ? new T[size] : nullptr;
        for (size_t i = 0; i < size; ++i) m_buffer[i] = data[i];
        m_size = static_cast<uint32_t>(size);
        m_ownsBuffer = true;
    }

    T* m_buffer = nullptr;
    uint32_t m_size = 0;
    bool m_ownsBuffer = true;
};

template <typename T>
bool operator==(const hidl_vec<T>& a, const hidl_vec<T>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}
template <typename T>
bool operator!=(const hidl_vec<T>& a, const hidl_vec<T>& b) {
    return !(a == b);
}

}  // namespace hardware
}  // namespace android
