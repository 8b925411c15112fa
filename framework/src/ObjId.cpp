#include "ObjId.h"

#include <cstdlib>
#include <cstring>

#include "mdmi_platform/export.h"

MDMI_EXPORT ObjId::ObjId() : text{}, components{}, count(0) {}

MDMI_EXPORT ObjId::ObjId(const char* dotted) : text{}, components{}, count(0) {
    if (dotted == nullptr) return;
    std::strncpy(text, dotted, sizeof text - 1);
    // Every single non-digit character separates two numbers; a missing number reads as 0.
    const char* p = dotted;
    while (count < 10) {
        char* end = nullptr;
        long value = std::strtol(p, &end, 10);
        components[count++] = static_cast<uint32_t>(value);
        if (*end == '\0') break;
        p = end + 1;
    }
}
