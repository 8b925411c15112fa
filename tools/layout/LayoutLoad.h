// Checks a layout description file before the monitor relies on it: the monitor's decoder keeps going with
// whatever part of a broken file it read, so the tools look at the outcome of its load.
#pragma once

#include <string>

namespace libmdmonitor {
class FrameDecoder;
}

// True when the file can be opened; otherwise false with a reason naming the file.
bool LayoutReadable(const std::string& path, std::string& error);

// True when the decoder read its layout from path completely; otherwise false with a reason naming the
// file, after loading it once more with its messages shown (they say which line failed).
bool LayoutLoaded(const libmdmonitor::FrameDecoder* decoder, const std::string& path, std::string& error);
