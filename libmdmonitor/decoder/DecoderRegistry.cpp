// The process-wide decoders, one per layout path key. They live until the process ends: the registry is
// never torn down, so a thread still parsing while the process exits never meets a destroyed decoder.
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/decoder/FrameDecoder.h"

namespace libmdmonitor {

namespace {

std::map<std::string, FrameDecoder*>& sDecoderInstances() {
    static auto* instances = new std::map<std::string, FrameDecoder*>();
    return *instances;
}

std::mutex& sDecoderLock() {
    static auto* lock = new std::mutex();
    return *lock;
}

}  // namespace

FrameDecoder* FrameDecoder::GetInstance(const char* path) {
    // Touch both before locking so that their construction is finished before any use.
    std::map<std::string, FrameDecoder*>& instances = sDecoderInstances();
    std::lock_guard<std::mutex> guard(sDecoderLock());
    try {
        const std::string key = path != nullptr ? path : "NULL";
        auto it = instances.find(key);
        if (it != instances.end()) return it->second;
        // The whole load runs under the lock: a second caller for the same key waits for it.
        // Held until the registry owns it, so a failed insertion frees it.
        auto decoder = std::make_unique<FrameDecoder>(path);
        instances.emplace(key, decoder.get());
        return decoder.release();
    } catch (const std::bad_alloc&) {
        MDM_LOGE("Out of memory while creating the decoder for [%s]", path != nullptr ? path : "NULL");
        return nullptr;
    }
}

}  // namespace libmdmonitor
