// A monitor client's trap callback as a test sees it: records every frame it is handed, can hold deliveries
// back (a slow client) and can answer with a transport error.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "TransportTestSupport.h"
#include "vendor/korvane/hardware/mdmonitor/1.0/IMDMonitorClientCallback.h"

namespace transport_test {

class TestClient : public vendor::korvane::hardware::mdmonitor::V1_0::IMDMonitorClientCallback {
public:
    android::hardware::Return<void> trapCallback(const android::hardware::hidl_vec<uint8_t>& data) override {
        std::function<void()> onDelivery;
        bool fail = false;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            ++m_entered;
            m_framesCv.notify_all();
            m_gateCv.wait_for(lock, std::chrono::seconds(10), [this] { return m_gateOpen; });
            m_frames.emplace_back(data.begin(), data.end());
            m_bytes += data.size();
            m_framesCv.notify_all();
            fail = m_fail;
            onDelivery = m_onDelivery;
        }
        // Runs on the delivering thread, as a client's own code inside the callback would.
        if (onDelivery) onDelivery();
        if (fail) return android::hardware::Status::fromStatusT(android::DEAD_OBJECT);
        return android::hardware::Void();
    }

    void OnDelivery(std::function<void()> f) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_onDelivery = std::move(f);
    }
    // Waits until n deliveries have begun (a held delivery counts once it is waiting at the gate).
    bool WaitEntered(size_t n, int timeoutMs = 5000) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_framesCv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_entered >= n; });
    }

    void CloseGate() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_gateOpen = false;
    }
    void OpenGate() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_gateOpen = true;
        m_gateCv.notify_all();
    }
    void FailDeliveries() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_fail = true;
    }
    // Waits until at least n frames arrived (or the time ran out); returns a copy of all frames.
    std::vector<Bytes> WaitFrames(size_t n, int timeoutMs = 5000) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_framesCv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_frames.size() >= n; });
        return m_frames;
    }
    size_t FrameCount() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_frames.size();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_gateCv;
    std::condition_variable m_framesCv;
    bool m_gateOpen = true;
    bool m_fail = false;
    size_t m_entered = 0;
    std::function<void()> m_onDelivery;
    std::vector<Bytes> m_frames;
    size_t m_bytes = 0;
};

}  // namespace transport_test
