#include "snmp/Alloc.h"

#include <cstdlib>

void* mmalloc(int size) {
    if (size <= 0) return nullptr;
    return std::calloc(static_cast<size_t>(size), 1);
}

void mfree(void* p) {
    if (p != nullptr) std::free(p);
}
