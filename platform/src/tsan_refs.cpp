// Built only under ThreadSanitizer (see mdmi_platform/tsan_refs.h): links with
// -Wl,--wrap=_ZNK7android7RefBase9decStrongEPKv send every call of RefBase::decStrong here first.
#include <sanitizer/tsan_interface.h>
#include <utils/RefBase.h>

#include "mdmi_platform/export.h"

extern "C" void __real__ZNK7android7RefBase9decStrongEPKv(const android::RefBase* self, const void* id);

extern "C" MDMI_EXPORT void __wrap__ZNK7android7RefBase9decStrongEPKv(const android::RefBase* self, const void* id) {
    __tsan_release(self->getWeakRefs());
    __real__ZNK7android7RefBase9decStrongEPKv(self, id);
}
