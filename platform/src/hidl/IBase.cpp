/*
 * Keeps the death links of each IBase object and tells linked recipients when the object is marked
 * dead. KillHidlService marks it under its own DeathLinks lock, turns each link into a DeathNotice
 * and posts the batch to one notifier thread, which calls serviceDied. From then on ping reports
 * DEAD_OBJECT and new links are refused, though the C++ object itself lives on while strongly
 * referenced. Delivery is asynchronous, so code that needs the callbacks finished calls
 * FlushDeathNotifications.
 */
#include "android/hidl/base/1.0/IBase.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "mdmi_platform/hidl_death.h"

namespace android {
namespace hidl {
namespace base {
namespace V1_0 {

using ::android::hardware::hidl_death_recipient;
using ::android::hardware::Return;
using ::android::hardware::Status;

namespace {

// Both references are weak, so a queued notice keeps neither the recipient nor the service alive.
struct DeathNotice {
    wp<hidl_death_recipient> recipient;
    uint64_t cookie;
    wp<IBase> who;
};

// The runtime thread that delivers death notifications, one at a time in the order they were queued.
class DeathNotifier {
public:
    static DeathNotifier& Instance() {
        static DeathNotifier notifier;
        return notifier;
    }

    void Post(std::vector<DeathNotice> notices) {
        std::lock_guard<std::mutex> lock(m_lock);
        for (auto& n : notices) m_queue.push_back(std::move(n));
        if (!m_thread.joinable()) m_thread = std::thread(&DeathNotifier::Run, this);
        m_wake.notify_all();
    }

    void Flush() {
        std::unique_lock<std::mutex> lock(m_lock);
        // An empty queue is not enough, because Run takes a notice out before delivering it. A
        // recipient must not call this from serviceDied: m_delivering stays true until it returns,
        // so the wait would never end.
        m_idle.wait(lock, [this] { return m_queue.empty() && !m_delivering; });
    }

    ~DeathNotifier() {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_quit = true;
            m_wake.notify_all();
        }
        // Run leaves only with an empty queue, so notices still queued are delivered before the
        // join returns.
        if (m_thread.joinable()) m_thread.join();
    }

private:
    DeathNotifier() = default;

    void Run() {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [this] { return m_quit || !m_queue.empty(); });
            if (m_queue.empty()) return;  // quitting with nothing left
            DeathNotice notice = std::move(m_queue.front());
            m_queue.pop_front();
            m_delivering = true;
            // Delivery runs unlocked so that serviceDied can itself cause another Post without
            // deadlocking.
            lock.unlock();
            // A recipient its owner already released is simply not told.
            if (sp<hidl_death_recipient> recipient = notice.recipient.promote())
                recipient->serviceDied(notice.cookie, notice.who);
            recipient_release(notice);
            lock.lock();
            m_delivering = false;
            if (m_queue.empty()) m_idle.notify_all();
        }
    }

    // Drops the notice's references outside the lock (a last reference may run a destructor).
    static void recipient_release(DeathNotice& notice) {
        notice.recipient.clear();
        notice.who.clear();
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<DeathNotice> m_queue;
    bool m_delivering = false;
    bool m_quit = false;
    std::thread m_thread;
};

void FlushNotifier() { DeathNotifier::Instance().Flush(); }

}  // namespace

struct DeathLinks {
    struct Link {
        wp<hidl_death_recipient> recipient;
        uint64_t cookie;
    };
    std::mutex lock;
    bool dead = false;
    std::vector<Link> links;

    static void Kill(const sp<IBase>& service) {
        DeathLinks* const self = service->m_deathLinks;
        std::vector<DeathNotice> notices;
        {
            std::lock_guard<std::mutex> guard(self->lock);
            // A second kill finds dead set and posts nothing.
            if (self->dead) return;
            // Marking dead and taking the links happen under one lock, so a link made concurrently
            // is either in this batch or refused by linkToDeath.
            self->dead = true;
            for (auto& link : self->links) notices.push_back({std::move(link.recipient), link.cookie, wp<IBase>(service)});
            self->links.clear();
        }
        DeathNotifier::Instance().Post(std::move(notices));
    }

    static bool IsDead(const IBase& service) {
        std::lock_guard<std::mutex> guard(service.m_deathLinks->lock);
        return service.m_deathLinks->dead;
    }
};

const char* IBase::descriptor = "android.hidl.base@1.0::IBase";

IBase::IBase() : m_deathLinks(new DeathLinks) {}

// Links still present are dropped without a notice; plain destruction does not count as death.
IBase::~IBase() { delete m_deathLinks; }

Return<bool> IBase::linkToDeath(const sp<hidl_death_recipient>& recipient, uint64_t cookie) {
    if (recipient == nullptr) return false;
    std::lock_guard<std::mutex> lock(m_deathLinks->lock);
    if (m_deathLinks->dead) return false;
    // Repeated links are kept: linking one recipient with cookies 1 and 2 brings two serviceDied
    // calls.
    m_deathLinks->links.push_back({wp<hidl_death_recipient>(recipient), cookie});
    return true;
}

Return<void> IBase::ping() {
    std::lock_guard<std::mutex> lock(m_deathLinks->lock);
    if (m_deathLinks->dead) return Status::fromStatusT(DEAD_OBJECT);
    return ::android::hardware::Void();
}

// Removes all links of the recipient, whatever their cookies, and returns false when there were
// none. After a kill the links are gone, so a queued notice cannot be withdrawn here.
Return<bool> IBase::unlinkToDeath(const sp<hidl_death_recipient>& recipient) {
    std::lock_guard<std::mutex> lock(m_deathLinks->lock);
    auto& links = m_deathLinks->links;
    const auto end = std::remove_if(links.begin(), links.end(), [&](const DeathLinks::Link& l) {
        return l.recipient.unsafe_get() == recipient.get();
    });
    const bool found = end != links.end();
    links.erase(end, links.end());
    return found;
}

}  // namespace V1_0
}  // namespace base
}  // namespace hidl
}  // namespace android

namespace mdmi_platform {

using android::hidl::base::V1_0::DeathLinks;
using android::hidl::base::V1_0::IBase;

void KillHidlService(const android::sp<IBase>& service) {
    if (service != nullptr) DeathLinks::Kill(service);
}

bool IsHidlServiceDead(const IBase& service) { return DeathLinks::IsDead(service); }

void FlushDeathNotifications() {
    using android::hidl::base::V1_0::FlushNotifier;
    FlushNotifier();
}

}  // namespace mdmi_platform
