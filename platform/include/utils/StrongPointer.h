// Strong references to reference-counted objects (android::sp), as the device's libutils provides them.
#pragma once

#include <cstddef>
#include <utility>

namespace android {

template <typename T>
class wp;

// Holds one strong reference; the object goes away with its last strong reference. T must offer
// incStrong(const void*) and decStrong(const void*) (RefBase does).
template <typename T>
class sp {
public:
    constexpr sp() noexcept : m_ptr(nullptr) {}
    constexpr sp(std::nullptr_t) noexcept : m_ptr(nullptr) {}
    // Implicit, so a raw pointer converts to an sp wherever one is expected; null is held without
    // counting.
    sp(T* other) : m_ptr(other) {
        if (m_ptr) m_ptr->incStrong(this);
    }
    // Needed beside the template below: a constructor template never serves as the copy
    // constructor, and with a move constructor declared the implicit one would be deleted.
    sp(const sp<T>& other) : m_ptr(other.m_ptr) {
        if (m_ptr) m_ptr->incStrong(this);
    }
    // The reference changes hands without touching the count; other is left null so its destructor
    // releases nothing.
    sp(sp<T>&& other) noexcept : m_ptr(other.m_ptr) { other.m_ptr = nullptr; }
    template <typename U>
    sp(U* other) : m_ptr(other) {
        if (m_ptr) m_ptr->incStrong(this);
    }
    // Accepts sp<U> when U* converts to T*, such as derived to base; reading other.m_ptr relies on
    // the friend declaration below.
    template <typename U>
    sp(const sp<U>& other) : m_ptr(other.m_ptr) {
        if (m_ptr) m_ptr->incStrong(this);
    }
    template <typename U>
    sp(sp<U>&& other) noexcept : m_ptr(other.m_ptr) {
        other.m_ptr = nullptr;
    }
    ~sp() {
        if (m_ptr) m_ptr->decStrong(this);
    }

    // Builds the object and takes the first strong reference to it.
    template <typename... Args>
    static sp<T> make(Args&&... args) {
        return sp<T>(new T(std::forward<Args>(args)...));
    }

    sp& operator=(const sp<T>& other) {
        T* const other_ptr = other.m_ptr;
        // The new object is counted before the old one is released. On self-assignment with a
        // count of 1 it goes 1, 2, 1; releasing first would reach 0 and destroy the object.
        if (other_ptr) other_ptr->incStrong(this);
        T* const old = m_ptr;
        m_ptr = other_ptr;
        if (old) old->decStrong(this);
        return *this;
    }
    sp& operator=(sp<T>&& other) noexcept {
        // Without this test a self-move would null m_ptr and then release the reference it still
        // needs.
        if (this != &other) {
            T* const old = m_ptr;
            m_ptr = other.m_ptr;
            other.m_ptr = nullptr;
            if (old) old->decStrong(this);
        }
        return *this;
    }
    sp& operator=(T* other) {
        if (other) other->incStrong(this);
        T* const old = m_ptr;
        m_ptr = other;
        if (old) old->decStrong(this);
        return *this;
    }
    sp& operator=(std::nullptr_t) {
        clear();
        return *this;
    }
    template <typename U>
    sp& operator=(const sp<U>& other) {
        return *this = sp<T>(other);
    }

    void clear() {
        T* const old = m_ptr;
        // Nulled before the release, because decStrong may run a destructor that reaches this sp
        // again.
        m_ptr = nullptr;
        if (old) old->decStrong(this);
    }

    // Neither this operator nor the next checks for null, so test the sp first.
    T& operator*() const { return *m_ptr; }
    T* operator->() const { return m_ptr; }
    T* get() const { return m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }

    // Adopts a strong reference that was already taken (wp::promote).
    void force_set(T* other) { m_ptr = other; }

private:
    template <typename U>
    friend class sp;
    template <typename U>
    friend class wp;
    T* m_ptr;
};

template <typename T, typename U>
bool operator==(const sp<T>& a, const sp<U>& b) {
    return a.get() == b.get();
}
template <typename T, typename U>
bool operator!=(const sp<T>& a, const sp<U>& b) {
    return a.get() != b.get();
}
template <typename T, typename U>
bool operator==(const sp<T>& a, const U* b) {
    return a.get() == b;
}
template <typename T, typename U>
bool operator!=(const sp<T>& a, const U* b) {
    return a.get() != b;
}
template <typename T>
bool operator==(const sp<T>& a, std::nullptr_t) {
    return a.get() == nullptr;
}
template <typename T>
bool operator!=(const sp<T>& a, std::nullptr_t) {
    return a.get() != nullptr;
}
// Orders by address, which lets an sp serve as a key in ordered containers.
template <typename T, typename U>
bool operator<(const sp<T>& a, const sp<U>& b) {
    return a.get() < b.get();
}

}  // namespace android
