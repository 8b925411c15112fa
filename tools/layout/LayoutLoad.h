// Checks a layout description file before the monitor relies on it: the monitor's decoder keeps going with
// whatever part of a broken file it read, so the tools load it once more and look at the outcome.
#pragma once

#include <string>

// True when the file reads completely and gives the positions every frame needs; otherwise false with a
// reason naming the file (the decoder's own messages say which line failed).
bool LayoutLoads(const std::string& path, std::string& error);
