// Android system property interface, as the device's libc provides it.
#pragma once

#define PROP_NAME_MAX 32
#define PROP_VALUE_MAX 92

#ifdef __cplusplus
extern "C" {
#endif

// Copies the value (NUL-terminated, at most PROP_VALUE_MAX bytes) and returns its length; 0 when unset.
int __system_property_get(const char* name, char* value);
// Returns 0 on success, -1 for a null name or a value longer than PROP_VALUE_MAX - 1.
int __system_property_set(const char* name, const char* value);

#ifdef __cplusplus
}
#endif
