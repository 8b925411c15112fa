// Threaded tests' safety nets: a watchdog that ends the process when a scope hangs (a deadlock fails
// instead of stalling the suite), and a count of this process's threads by name.
#pragma once

#include <dirent.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace mdmi_test {

class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit)
        : m_thread([this, limit] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_cond.wait_for(lock, limit, [this] { return m_done; })) {
                  std::fprintf(stderr, "watchdog: the test did not finish in time (deadlock?)\n");
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_cond.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_done = false;
    std::thread m_thread;
};

// Threads of this process whose name (as pthread_setname_np set it) is exactly name.
inline size_t CountThreadsNamed(const std::string& name) {
    size_t count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return 0;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string line;
        if (std::getline(comm, line) && line == name) ++count;
    }
    closedir(tasks);
    return count;
}

// The count of threads named name once it has settled to expected, or what it is when limit has passed.
// A joined thread leaves /proc a moment after pthread_join returns (the kernel wakes the joiner before it
// reaps the task; under an emulator the gap is wider), so a count of ended threads must be waited for.
inline size_t CountThreadsNamedOnceSettled(const std::string& name, size_t expected,
                                           std::chrono::milliseconds limit = std::chrono::milliseconds(2000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    size_t count = CountThreadsNamed(name);
    while (count != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        count = CountThreadsNamed(name);
    }
    return count;
}

}  // namespace mdmi_test
