/*
 * Builds one status line from running totals and rewrites it in place: a carriage return starts
 * it, and an erase-to-end code wipes what is left of a longer earlier line. Clear() erases only
 * after something was drawn, and neither method writes when the line is not shown.
 */
#include "tools/replay/ReplayProgress.h"

#include <cinttypes>
#include <string>

namespace {

// Rounds to the nearest second: 59.6 gives "1:00" and 3725 gives "1:02:05". The value must not be
// negative, as it is converted to an unsigned type.
std::string Duration(double seconds) {
    const uint64_t s = static_cast<uint64_t>(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%" PRIu64 ":%02u:%02u", s / 3600, static_cast<unsigned>(s / 60 % 60),
                      static_cast<unsigned>(s % 60));
    else
        std::snprintf(text, sizeof text, "%u:%02u", static_cast<unsigned>(s / 60), static_cast<unsigned>(s % 60));
    return text;
}

}  // namespace

ReplayProgress::ReplayProgress(std::FILE* err, bool shown, uint64_t totalBytes)
    : m_err(err), m_shown(shown), m_total(totalBytes), m_start(std::chrono::steady_clock::now()) {}

void ReplayProgress::Draw(uint64_t frames, uint64_t position, uint64_t kpis) {
    if (!m_shown) return;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    std::string line = "\r" + std::to_string(frames) + " frames";
    if (m_total > 0) {
        // Capped, so a position past the total still reads 100%.
        const uint64_t done = position < m_total ? position : m_total;
        line += " (" + std::to_string(done * 100 / m_total) + "%)";
    }
    line += ", " + std::to_string(kpis) + " KPIs";
    // Waiting half a second keeps the divisor away from zero.
    if (elapsed >= 0.5) {
        line += ", " + std::to_string(static_cast<uint64_t>(frames / elapsed)) + " frames/s";
        // Assumes the bytes go on at the average speed so far: 200 of 800 bytes in 10 s leaves 10
        // * 600 / 200 = 30 s, "0:30".
        if (m_total > 0 && position > 0 && position < m_total)
            line += ", " + Duration(elapsed * static_cast<double>(m_total - position) / static_cast<double>(position)) + " left";
    }
    line += "\033[K";
    std::fputs(line.c_str(), m_err);
    std::fflush(m_err);
    m_drawn = true;
}

void ReplayProgress::Clear() {
    if (!m_shown || !m_drawn) return;
    std::fputs("\r\033[K", m_err);
    std::fflush(m_err);
}
