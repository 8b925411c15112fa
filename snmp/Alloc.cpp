#include "snmp/Alloc.h"

#include <cstdlib>

void* mmalloc(int size) {
    if (size < 0) return nullptr;
    // An empty chain is still a buffer (of no bytes), so that it is not taken for a failure.
    return std::calloc(size == 0 ? 1 : static_cast<size_t>(size), 1);
}

void mfree(void* p) {
    if (p != nullptr) std::free(p);
}
