/*
 * Gives wall-clock time in microseconds since the Unix epoch, or the input time while a nonzero
 * one is set.
 */
#include "mdmi_platform/wall_clock.h"

#include <sys/time.h>

#include <atomic>

#include "mdmi_platform/export.h"

namespace mdmi_platform {
namespace {
std::atomic<uint64_t> g_inputTime{0};
}  // namespace

MDMI_EXPORT uint64_t WallClockMicros() {
    const uint64_t input = g_inputTime.load(std::memory_order_relaxed);
    if (input != 0) return input;
    timeval now{};
    gettimeofday(&now, nullptr);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_usec);
}

// Zero hands WallClockMicros back to the system clock.
MDMI_EXPORT void SetInputTime(uint64_t micros) { g_inputTime.store(micros, std::memory_order_relaxed); }

}  // namespace mdmi_platform
