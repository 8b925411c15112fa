// Reference-counted objects (android::RefBase) and weak references (android::wp), as the device's
// libutils provides them: an object lives while it has strong references; its weak reference record
// lives while it has weak references (every strong reference also counts as a weak one), so a weak
// reference can always ask whether the object is still there and promote itself when it is.
#pragma once

#include <cstdint>

#include "mdmi_platform/export.h"
#include "utils/StrongPointer.h"

namespace android {

class MDMI_EXPORT RefBase {
public:
    void incStrong(const void* id) const;
    void decStrong(const void* id) const;
    // Strong references now held; the initial value (no strong reference ever taken) reads as 0.
    int32_t getStrongCount() const;

    class MDMI_EXPORT weakref_type {
    public:
        RefBase* refBase() const;
        void incWeak(const void* id);
        void decWeak(const void* id);
        // Takes a strong reference when the object still has one; false once it is gone.
        bool attemptIncStrong(const void* id);
        int32_t getWeakCount() const;

    protected:
        weakref_type() = default;
        ~weakref_type() = default;
    };

    weakref_type* createWeak(const void* id) const;
    weakref_type* getWeakRefs() const;

protected:
    RefBase();
    virtual ~RefBase();

    // Called when the first strong reference is taken and just before the last one is dropped.
    virtual void onFirstRef();
    virtual void onLastStrongRef(const void* id);

private:
    friend class weakref_type;
    class weakref_impl;

    RefBase(const RefBase&) = delete;
    RefBase& operator=(const RefBase&) = delete;

    weakref_impl* const m_refs;
};

// Holds one weak reference: does not keep the object alive; promote() gives a strong reference while the
// object still exists and a null one afterwards.
template <typename T>
class wp {
public:
    using weakref_type = RefBase::weakref_type;

    wp() : m_ptr(nullptr), m_refs(nullptr) {}
    wp(std::nullptr_t) : wp() {}
    wp(T* other) : m_ptr(other), m_refs(other ? other->createWeak(this) : nullptr) {}
    wp(const sp<T>& other) : wp(other.get()) {}
    template <typename U>
    wp(const sp<U>& other) : wp(static_cast<T*>(other.get())) {}
    wp(const wp<T>& other) : m_ptr(other.m_ptr), m_refs(other.m_refs) {
        if (m_refs) m_refs->incWeak(this);
    }
    template <typename U>
    wp(const wp<U>& other) : m_ptr(other.m_ptr), m_refs(other.m_refs) {
        if (m_refs) m_refs->incWeak(this);
    }
    wp(wp<T>&& other) noexcept : m_ptr(other.m_ptr), m_refs(other.m_refs) {
        other.m_ptr = nullptr;
        other.m_refs = nullptr;
    }
    ~wp() {
        if (m_refs) m_refs->decWeak(this);
    }

    wp& operator=(const wp<T>& other) {
        if (other.m_refs) other.m_refs->incWeak(this);
        if (m_refs) m_refs->decWeak(this);
        m_ptr = other.m_ptr;
        m_refs = other.m_refs;
        return *this;
    }
    wp& operator=(wp<T>&& other) noexcept {
        if (this != &other) {
            if (m_refs) m_refs->decWeak(this);
            m_ptr = other.m_ptr;
            m_refs = other.m_refs;
            other.m_ptr = nullptr;
            other.m_refs = nullptr;
        }
        return *this;
    }
    wp& operator=(const sp<T>& other) { return *this = wp<T>(other); }
    wp& operator=(T* other) { return *this = wp<T>(other); }

    sp<T> promote() const {
        sp<T> result;
        if (m_ptr && m_refs->attemptIncStrong(&result)) result.force_set(m_ptr);
        return result;
    }

    void clear() {
        if (m_refs) m_refs->decWeak(this);
        m_ptr = nullptr;
        m_refs = nullptr;
    }

    // The object's address, whether or not it still exists: for identity only.
    T* unsafe_get() const { return m_ptr; }
    weakref_type* get_refs() const { return m_refs; }

    bool operator==(const wp<T>& o) const { return m_ptr == o.m_ptr; }
    bool operator!=(const wp<T>& o) const { return m_ptr != o.m_ptr; }
    bool operator<(const wp<T>& o) const { return m_ptr < o.m_ptr; }

private:
    template <typename U>
    friend class wp;
    T* m_ptr;
    weakref_type* m_refs;
};

}  // namespace android
