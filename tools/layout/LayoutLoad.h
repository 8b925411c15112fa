// Loads a layout description file for the tools: the monitor's decoder keeps going with whatever part of a
// broken file it read, so the tools look at the outcome of its load, and say in their own words why a file
// does not load. The monitor's own messages of the load are held back and shown only when asked for.
#pragma once

#include <string>
#include <vector>

namespace libmdmonitor {
class FrameDecoder;
}

struct LayoutLoad {
    libmdmonitor::FrameDecoder* decoder = nullptr;  // the monitor's shared decoder of the layout
    std::string error;                              // why it did not load, naming the file
    std::vector<std::string> monitorLines;          // the monitor's messages of the load, as the log writes them
};

// True when the file can be opened and is not a folder; otherwise false with a reason naming the file.
bool LayoutReadable(const std::string& path, std::string& error);

// Loads the layout through FrameDecoder::GetInstance(path) (null: the layout the monitor finds where a
// device keeps it, which shownPath names). monitorLevel is the monitor's log level of the run: the
// messages of a load that succeeds are written to standard error as the log would have written them at that
// level. True when the layout loaded completely.
bool LoadLayout(const char* path, const std::string& shownPath, int monitorLevel, LayoutLoad& load);
