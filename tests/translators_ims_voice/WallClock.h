// The translators' one wall clock, set for the scope of a test step the way a replay sets it to the time of
// each input.
#pragma once

#include <cstdint>

#include "mdmi_platform/wall_clock.h"

namespace ims_test {

class ScopedWallClock {
public:
    explicit ScopedWallClock(uint64_t milliseconds) { mdmi_platform::SetInputTime(milliseconds * 1000); }
    ~ScopedWallClock() { mdmi_platform::SetInputTime(0); }
    ScopedWallClock(const ScopedWallClock&) = delete;
    ScopedWallClock& operator=(const ScopedWallClock&) = delete;
};

}  // namespace ims_test
