#include "tools/layout/LayoutLoad.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/decoder/FrameDecoder.h"

bool LayoutReadable(const std::string& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        error = path + ": cannot open the layout: " + std::strerror(errno);
        return false;
    }
    std::fclose(file);
    return true;
}

bool LayoutLoaded(const libmdmonitor::FrameDecoder* decoder, const std::string& path, std::string& error) {
    if (decoder != nullptr && decoder->IsLoaded()) return true;
    // The tools load quietly (a sound file reads with a few messages too, a version 0 is logged as an
    // error); only a file that does not load is read once more with its reasons shown.
    const libmdmonitor::MONITOR_DEBUG_LEVEL level = libmdmonitor::monitorDebugLevel;
    libmdmonitor::monitorDebugLevel = level < ANDROID_LOG_ERROR ? level : ANDROID_LOG_ERROR;
    { libmdmonitor::FrameDecoder reasons(path.c_str()); }
    libmdmonitor::monitorDebugLevel = level;
    error = path + ": the layout description does not load";
    return false;
}
