// An object identifier held as text and as numbers; the layout is shared with the host.
#pragma once

#include "mdmi_platform/export.h"

#include <cstdint>

struct MDMI_EXPORT ObjId {
    char text[52];
    uint32_t components[10];
    uint32_t count;

    ObjId();
    explicit ObjId(const char* dotted);
};
