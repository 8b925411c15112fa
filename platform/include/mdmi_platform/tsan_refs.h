// ThreadSanitizer sees no synchronisation inside libutils, which is not built with it, so it would take
// the hand-over of a reference-counted object to the thread that drops its last reference for a race.
// Under ThreadSanitizer every decStrong releases on the object's reference record (wrapped at link time,
// platform/src/tsan_refs.cpp) and the last one acquires there before the object goes: the ordering
// libutils' own atomics give. Elsewhere this adds nothing.
#pragma once

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#define MDMI_TSAN_LAST_STRONG_REF                                           \
    void onLastStrongRef(const void* id) override {                         \
        __tsan_acquire(getWeakRefs());                                      \
        ::android::RefBase::onLastStrongRef(id);                            \
    }
#else
#define MDMI_TSAN_LAST_STRONG_REF
#endif
