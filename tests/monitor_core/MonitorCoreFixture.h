// A monitor core as the daemon sets it up: EM filter image in the firmware folder, layout of the fixture,
// a recording log controller, and helpers that act like the clients' own command sequences.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "MonitorTestSupport.h"
#include "libmdmonitor/core/MonitorClock.h"
#include "libmdmonitor/core/MonitorCore.h"
#include "libmdmonitor/core/MonitorLog.h"

namespace monitor_test {

// Gives a test a fresh core with a log controller of its own, plus short forms of the calls a
// client makes. A session and a callback find each other through the server name, which is why
// Bind passes the same name to both calls. Create and Bind check the results of their calls
// themselves, while Subscribe, Unsubscribe and Feed hand the result back for the test to judge.
constexpr const char* kManagerCode = "XbqTwzUfeHlkPsvJyaCdRi";

class MonitorCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        libmdmonitor::monitorDebugLevel = 6;
        // The core is built after the image is installed and with the log level at 6, where error
        // lines are still written but debug lines are not.
        InstallEmFilterImage(MakeEmFilterImage());
        core = std::make_unique<libmdmonitor::MonitorCore>();
        core->RegisterLogController(&RecordingController::Entry, 1, &controller);
    }
    void TearDown() override {
        core.reset();
        libmdmonitor::monitorDebugLevel = 6;
        // The time source is global, so one set by a test would otherwise carry over to the next.
        libmdmonitor::SetMonitorTimeSource(nullptr);
    }

    unsigned long Create(const char* name = "client") {
        const unsigned long id = core->onCreateSession(name);
        EXPECT_NE(0u, id);
        return id;
    }
    // A client's sequence: its session, its receiver and its callback (callback first when asked).
    android::sp<RecordingClient> Bind(unsigned long id, const std::string& server, bool callbackFirst = false) {
        android::sp<RecordingClient> client = new RecordingClient();
        if (callbackFirst) {
            EXPECT_EQ(0u, core->onSetHIDLTrapCallback(server.c_str(), client));
        }
        EXPECT_EQ(0u, core->onSetTrapReceiver(0, id, server.c_str()));
        if (!callbackFirst) {
            EXPECT_EQ(0u, core->onSetHIDLTrapCallback(server.c_str(), client));
        }
        return client;
    }
    libmdmonitor::MONITOR_RETCODE Subscribe(unsigned long id, libmdmonitor::TRAP_TYPE type,
                                            std::vector<unsigned long> ids, bool flag = false) {
        return core->onSubscribeMultiTrap(0, id, type, ids.data(), static_cast<unsigned int>(ids.size()), flag);
    }
    libmdmonitor::MONITOR_RETCODE Unsubscribe(unsigned long id, libmdmonitor::TRAP_TYPE type,
                                              std::vector<unsigned long> ids, bool flag = false) {
        return core->onUnsubscribeMultiTrap(0, id, type, ids.data(), static_cast<unsigned int>(ids.size()), flag);
    }
    bool Feed(uint8_t type, const Bytes& frame, bool checkSubscription = false) {
        return core->onRecvData(type, frame.data(), frame.size(), checkSubscription);
    }
    bool Enabled(unsigned long id) {
        libmdmonitor::MONITOR_SESSION_STATUS status;
        EXPECT_EQ(0u, core->onGetSession(id, id, status));
        return status.enabled;
    }

    // The core is given the address of this member, so it is declared first: members are destroyed
    // in reverse order and the controller outlives the core.
    RecordingController controller;
    std::unique_ptr<libmdmonitor::MonitorCore> core;
};

}  // namespace monitor_test
