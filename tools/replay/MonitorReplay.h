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
#include "libmdmonitor/decoder/FrameDecoder.h"
#include "libmdmonitor/replay/DHLStreamPlayer.h"
#include "tools/replay/CaptureInput.h"
#include "tools/replay/FrameOffsets.h"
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
    // Frames the layout does not know: primitive frames whose message ID it has no message for, and index
    // traces the monitor could not read (a trace ID it does not know, or too short a frame).
    uint64_t unknownMessage = 0;
    uint64_t unreadTrace = 0;
};

// One capture of a replay: how much of it was read, and what the player skipped.
struct CaptureReport {
    std::string name;
    bool compressed = false;
    uint64_t frames = 0;
    uint64_t bytes = 0;  // of the capture as the player read it (decompressed)
    bool complete = false;  // read to its end (not stopped, no read error)
    libmdmonitor::DHLStreamDamage damage;
};

// Where a capture's reading stands, for the progress line.
struct PlayProgress {
    const FeedCounts& counts;
    uint64_t position;  // bytes of the file taken (compressed ones for a compressed capture)
};

class MonitorReplay {
public:
    static constexpr size_t kWindowBytes = 512 * 1024;

    MonitorReplay(const android::sp<TrapClient>& client, libmdmonitor::FrameDecoder& decoder);
    ~MonitorReplay();
    MonitorReplay(const MonitorReplay&) = delete;
    MonitorReplay& operator=(const MonitorReplay&) = delete;

    // Creates, subscribes, binds and enables the session. False with a reason. An ID the monitor takes no
    // subscription for is left out and named in notes.
    bool Start(const ReplayWanted& wanted, std::vector<std::string>& notes, std::string& error);
    // Feeds every frame of the capture and waits until the client has every trap of them. progress is called
    // now and then; stop is asked before every frame and, once it returns true, ends the feed (the traps of
    // the frames fed still arrive). False with a reason when the capture does not read to its end for
    // another reason than a stop, or the monitor stops delivering.
    bool Play(CaptureInput& input, FeedCounts& counts, CaptureReport& report,
              const std::function<void(const PlayProgress&)>& progress, const std::function<bool()>& stop,
              std::string& error);
    // Disables and closes the session.
    void Stop();
    // Notes the capture offset of every frame fed (offsets go on from one capture to the next) for the
    // traps to find; null: none.
    void TrackOffsets(FrameOffsets* offsets) { m_offsets = offsets; }

private:
    bool Feed(const uint8_t* frame, size_t length, uint8_t type);
    void Count(const uint8_t* frame, size_t length, uint8_t type, FeedCounts& counts);
    bool SendMark(std::string& error);
    bool WaitMark(uint64_t n, std::string& error);

    libmdmonitor::MonitorCore m_core;
    libmdmonitor::FrameDecoder& m_decoder;
    android::sp<TrapClient> m_client;
    unsigned long m_session = 0;
    uint64_t m_marks = 0;
    FrameOffsets* m_offsets = nullptr;
    uint64_t m_captureStart = 0;  // offset of the current capture's first byte among all captures
};
