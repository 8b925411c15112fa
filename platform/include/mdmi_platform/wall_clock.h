// The one wall clock of the translators that stamp the time of translation. On a device it is the
// system's real time; a replay sets it to the time of the input being translated, so that a replay gives
// the same output on every run and times that belong to the capture.
#pragma once

#include <cstdint>

namespace mdmi_platform {

// Microseconds since the epoch: the input time set by SetInputTime, else gettimeofday.
uint64_t WallClockMicros();

// Sets (micros > 0) or clears (0) the time that WallClockMicros reports. Called by the translating thread
// before each input; not meant to be changed while another thread translates.
void SetInputTime(uint64_t micros);

}  // namespace mdmi_platform
