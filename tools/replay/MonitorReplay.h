// Plays a DHL capture through the monitor core, the way a device's frames go: one client session subscribed
// to the ICD records and events and EM messages wanted (and the modem time when EM messages are), its traps
// bound to an in-process HIDL callback client, and every frame of the file handed to onRecvData with the
// subscriptions checked, as PlayDHLStream does. Unlike PlayDHLStream, the feed waits for the client: the
// session's sender drops traps when its ring is full, so the replay injects a mark behind every window of
// frames and does not run more than two windows ahead of the marks that came back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "libmdmonitor/core/MonitorCore.h"
#include "tools/replay/TrapClient.h"

struct ReplayWanted {
    std::vector<unsigned long> icdRecords;
    std::vector<unsigned long> icdEvents;
    std::vector<unsigned long> emMessages;  // message IDs of the layout
};

struct FeedCounts {
    uint64_t frames = 0;
    uint64_t byType[4] = {};   // primitive, index trace, time information, ICD tunneling
    uint64_t otherType = 0;
    uint64_t refused = 0;      // frames the monitor did not handle (unparsable, unknown type)
    uint64_t bytes = 0;        // bytes of the file read so far (frames and their headers)
};

class MonitorReplay {
public:
    static constexpr size_t kWindowBytes = 512 * 1024;

    explicit MonitorReplay(const android::sp<TrapClient>& client);
    ~MonitorReplay();
    MonitorReplay(const MonitorReplay&) = delete;
    MonitorReplay& operator=(const MonitorReplay&) = delete;

    // Creates, subscribes, binds and enables the session. False with a reason. An ID the monitor takes no
    // subscription for is left out and named in notes.
    bool Start(const ReplayWanted& wanted, std::vector<std::string>& notes, std::string& error);
    // Feeds every frame of the capture and waits until the client has every trap. progress is called now and
    // then with the counts so far; stop, when it returns true, ends the feed early. False with a reason.
    bool Play(const std::string& path, FeedCounts& counts, const std::function<void(const FeedCounts&)>& progress,
              const std::function<bool()>& stop, std::string& error);
    // Disables and closes the session.
    void Stop();

private:
    bool Feed(const uint8_t* frame, size_t length, uint8_t type);
    bool SendMark(std::string& error);
    bool WaitMark(uint64_t n, std::string& error);

    libmdmonitor::MonitorCore m_core;
    android::sp<TrapClient> m_client;
    unsigned long m_session = 0;
    uint64_t m_marks = 0;
};
