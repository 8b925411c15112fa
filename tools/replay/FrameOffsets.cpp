#include "tools/replay/FrameOffsets.h"

#include <functional>
#include <string_view>

uint64_t FrameOffsets::Hash(const uint8_t* bytes, size_t length) {
    return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(bytes), length));
}

void FrameOffsets::Fed(uint64_t offset, const uint8_t* frame, size_t length) {
    const uint64_t hash = Hash(frame, length);
    std::lock_guard<std::mutex> guard(m_lock);
    m_frames.push_back(Frame{m_serial++, offset, hash, length});
}

void FrameOffsets::Marked(uint64_t n) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_marks.emplace_back(n, m_serial);
}

void FrameOffsets::MarkArrived(uint64_t n) {
    std::lock_guard<std::mutex> guard(m_lock);
    uint64_t before = 0;
    while (!m_marks.empty() && m_marks.front().first <= n) {
        before = m_marks.front().second;
        m_marks.pop_front();
    }
    while (!m_frames.empty() && m_frames.front().serial < before) m_frames.pop_front();
}

int64_t FrameOffsets::Delivered(const uint8_t* payload, size_t length) {
    const uint64_t hash = Hash(payload, length);
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto it = m_frames.begin(); it != m_frames.end(); ++it) {
        if (it->length != length || it->hash != hash) continue;
        const auto offset = static_cast<int64_t>(it->offset);
        // The frames ahead of it were not delivered (or were dropped by a full ring).
        m_frames.erase(m_frames.begin(), it + 1);
        return offset;
    }
    // A payload that matches no frame waiting leaves the list as it is.
    return -1;
}
