#include "utils/RefBase.h"

#include <atomic>

namespace android {

namespace {
// The strong count before the first strong reference: tells "never referenced" from "last one gone".
constexpr int32_t kInitialStrongValue = 1 << 28;
}  // namespace

class RefBase::weakref_impl : public RefBase::weakref_type {
public:
    explicit weakref_impl(RefBase* base) : m_strong(kInitialStrongValue), m_weak(0), m_base(base) {}

    std::atomic<int32_t> m_strong;
    std::atomic<int32_t> m_weak;
    RefBase* const m_base;
};

RefBase::RefBase() : m_refs(new weakref_impl(this)) {}

RefBase::~RefBase() {
    if (m_refs->m_strong.load(std::memory_order_acquire) == kInitialStrongValue) {
        // Deleted directly, never strongly referenced: outstanding weak references must no longer promote.
        // Holding one weak reference while marking the object gone makes exactly one decWeak free the
        // record, whoever drops the last weak reference.
        m_refs->incWeak(this);
        m_refs->m_strong.store(0, std::memory_order_release);
        m_refs->decWeak(this);
    }
    // Otherwise the object went with its last strong reference; the record lives until its last weak one.
}

void RefBase::onFirstRef() {}
void RefBase::onLastStrongRef(const void*) {}

void RefBase::incStrong(const void* id) const {
    m_refs->incWeak(id);
    const int32_t c = m_refs->m_strong.fetch_add(1, std::memory_order_relaxed);
    if (c != kInitialStrongValue) return;
    m_refs->m_strong.fetch_sub(kInitialStrongValue, std::memory_order_relaxed);
    const_cast<RefBase*>(this)->onFirstRef();
}

void RefBase::decStrong(const void* id) const {
    weakref_impl* const refs = m_refs;
    // acq_rel: whoever drops the last reference sees every write made under the others.
    const int32_t c = refs->m_strong.fetch_sub(1, std::memory_order_acq_rel);
    if (c == 1) {
        const_cast<RefBase*>(this)->onLastStrongRef(id);
        delete this;
    }
    // The object may be gone now: only the saved record is touched.
    refs->decWeak(id);
}

int32_t RefBase::getStrongCount() const {
    const int32_t c = m_refs->m_strong.load(std::memory_order_relaxed);
    return c >= kInitialStrongValue ? c - kInitialStrongValue : c;
}

RefBase::weakref_type* RefBase::createWeak(const void* id) const {
    m_refs->incWeak(id);
    return m_refs;
}

RefBase::weakref_type* RefBase::getWeakRefs() const { return m_refs; }

RefBase* RefBase::weakref_type::refBase() const { return static_cast<const weakref_impl*>(this)->m_base; }

void RefBase::weakref_type::incWeak(const void*) {
    static_cast<weakref_impl*>(this)->m_weak.fetch_add(1, std::memory_order_relaxed);
}

void RefBase::weakref_type::decWeak(const void*) {
    weakref_impl* const impl = static_cast<weakref_impl*>(this);
    const int32_t c = impl->m_weak.fetch_sub(1, std::memory_order_acq_rel);
    if (c != 1) return;
    // An object that never had a strong reference still owns its record (its destructor frees it);
    // otherwise the object is gone and the last weak reference frees the record.
    if (impl->m_strong.load(std::memory_order_acquire) == kInitialStrongValue) return;
    delete impl;
}

bool RefBase::weakref_type::attemptIncStrong(const void* id) {
    incWeak(id);
    weakref_impl* const impl = static_cast<weakref_impl*>(this);
    int32_t current = impl->m_strong.load(std::memory_order_relaxed);
    while (current > 0 && current != kInitialStrongValue) {
        if (impl->m_strong.compare_exchange_weak(current, current + 1, std::memory_order_relaxed)) return true;
    }
    if (current == kInitialStrongValue) {
        // First strong reference taken through a weak one.
        current = impl->m_strong.fetch_add(1, std::memory_order_relaxed);
        if (current == kInitialStrongValue) {
            impl->m_strong.fetch_sub(kInitialStrongValue, std::memory_order_relaxed);
            impl->m_base->onFirstRef();
            return true;
        }
        if (current > 0 && current != kInitialStrongValue) return true;
        impl->m_strong.fetch_sub(1, std::memory_order_relaxed);
    }
    decWeak(id);
    return false;
}

int32_t RefBase::weakref_type::getWeakCount() const {
    return static_cast<const weakref_impl*>(this)->m_weak.load(std::memory_order_relaxed);
}

}  // namespace android
