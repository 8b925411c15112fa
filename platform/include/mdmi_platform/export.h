#pragma once
// Symbols the shared libraries show to their users; everything else is hidden.
#define MDMI_EXPORT __attribute__((visibility("default")))
