#include "tools/layout/LayoutLoad.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/decoder/FrameDecoder.h"

bool LayoutLoads(const std::string& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        error = path + ": cannot open the layout: " + std::strerror(errno);
        return false;
    }
    std::fclose(file);
    // The constructor loads once without telling the outcome, and the file reads with a few messages even
    // when it is sound (a version 0 is logged as an error); load quietly, and only for a file that does not
    // load once more with its reasons shown.
    const libmdmonitor::MONITOR_DEBUG_LEVEL level = libmdmonitor::monitorDebugLevel;
    libmdmonitor::monitorDebugLevel = ANDROID_LOG_SILENT;
    auto probe = std::make_unique<libmdmonitor::FrameDecoder>(path.c_str());
    const bool loaded = probe->LoadFromDESC(path.c_str());
    if (!loaded) {
        libmdmonitor::monitorDebugLevel = level < ANDROID_LOG_ERROR ? level : ANDROID_LOG_ERROR;
        probe->LoadFromDESC(path.c_str());
    }
    libmdmonitor::monitorDebugLevel = level;
    if (!loaded) {
        error = path + ": the layout description does not load";
        return false;
    }
    return true;
}
