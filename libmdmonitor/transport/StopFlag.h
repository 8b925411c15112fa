// The stop flag an owner raises to end a long transport operation early. It is shared between the owner's
// thread and the working thread, so both sides go through these atomic accesses.
#pragma once

namespace libmdmonitor {

inline bool IsStopRequested(const volatile bool* stop) {
    return stop != nullptr && __atomic_load_n(stop, __ATOMIC_ACQUIRE);
}

inline void SetStopFlag(volatile bool* stop, bool value) { __atomic_store_n(stop, value, __ATOMIC_RELEASE); }

}  // namespace libmdmonitor
