// Privilege levels from the access codes (settings with shipped defaults), idle expiry and the client table.
#include <gtest/gtest.h>
#include <sys/system_properties.h>

#include "libmdmonitor/core/MonitorClock.h"
#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/core/PrivilegeManager.h"
#include "mdmi_platform/log_capture.h"
#include "mdmi_platform/properties.h"

using namespace libmdmonitor;

namespace {

// The time source is a plain function without context, so the fake time has to live in a global
// that tests move by hand.
int64_t g_now = 0;
int64_t TestNow() { return g_now; }

class PrivilegeManagerTest : public ::testing::Test {
protected:
    void SetUp() override { mdmi_platform::ClearProperties(); }
    // Time source and properties outlive the fixture, so both are reset here to keep a frozen
    // clock or a custom code out of later tests.
    void TearDown() override {
        SetMonitorTimeSource(nullptr);
        mdmi_platform::ClearProperties();
    }
};

TEST_F(PrivilegeManagerTest, ShippedAccessCodesGiveManagingLevels) {
    PrivilegeManager manager;
    // Matching is exact: changing the case of the first letter or dropping the last one falls back
    // to the ordinary user level, as does null.
    struct {
        const char* name;
        PRIVILEGE_LEVEL level;
    } const cases[] = {
        {"XbqTwzUfeHlkPsvJyaCdRi", PRIVILEGE_LEVEL_MANAGER},
        {"vYhuWqpLsxZcBnJfgkE", PRIVILEGE_LEVEL_MANAGER2},
        {"xbqTwzUfeHlkPsvJyaCdRi", PRIVILEGE_LEVEL_USER},
        {"XbqTwzUfeHlkPsvJyaCdR", PRIVILEGE_LEVEL_USER},
        {"", PRIVILEGE_LEVEL_USER},
        {nullptr, PRIVILEGE_LEVEL_USER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(c.level, manager.ToPrivilegeLevel(c.name));
    }
    EXPECT_FALSE(PrivilegeManager::IsManagingUser(PRIVILEGE_LEVEL_USER));
    EXPECT_TRUE(PrivilegeManager::IsManagingUser(PRIVILEGE_LEVEL_MANAGER2));
}

TEST_F(PrivilegeManagerTest, AccessCodesComeFromSettingsAndAreNeverLogged) {
    __system_property_set("persist.vendor.mdmonitor.access_code1", "SiteCodeOne");
    __system_property_set("persist.vendor.mdmonitor.access_code2", "SiteCodeTwo");
    // Capture starts before the manager exists, so messages from its constructor are checked too.
    mdmi_platform::ScopedLogCapture capture;
    PrivilegeManager manager;
    EXPECT_EQ(PRIVILEGE_LEVEL_MANAGER, manager.ToPrivilegeLevel("SiteCodeOne"));
    EXPECT_EQ(PRIVILEGE_LEVEL_MANAGER2, manager.ToPrivilegeLevel("SiteCodeTwo"));
    // A configured code replaces the shipped one.
    EXPECT_EQ(PRIVILEGE_LEVEL_USER, manager.ToPrivilegeLevel("XbqTwzUfeHlkPsvJyaCdRi"));
    for (const auto& record : capture.Take()) {
        // "SiteCode" is the shared start of both configured codes, so one search covers either of
        // them.
        EXPECT_EQ(std::string::npos, record.text.find("SiteCode")) << record.text;
    }
}

TEST_F(PrivilegeManagerTest, SessionsExpireAfterSevenIdleDays) {
    SetMonitorTimeSource(TestNow);
    PrivilegeManager manager;
    const long created = 1700000000;
    // Seven days are 7 * 86400 = 604800 seconds. Exactly that much idle time is still valid; one
    // second more expires the session.
    g_now = created + 604800;
    EXPECT_FALSE(manager.IsExpired(created));
    g_now = created + 604801;
    EXPECT_TRUE(manager.IsExpired(created));
    g_now = created - 100000000;  // a clock set back never expires a session
    EXPECT_FALSE(manager.IsExpired(created));
    g_now = 604801;
    EXPECT_TRUE(manager.IsExpired(0));  // a session whose clock read failed expires at its first action
}

TEST_F(PrivilegeManagerTest, ClientTableAuthorizesKnownApplications) {
    // Android numbers verbose as 2 and error as 6. The level is lowered before construction
    // because the table's verbose lines are expected from the constructor, then raised; the error
    // line checked at the end must still get through at 6.
    monitorDebugLevel = 2;
    mdmi_platform::ScopedLogCapture capture;
    PrivilegeManager manager;
    monitorDebugLevel = 6;
    // The first row of an application inserts it, later rows join it.
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_VERBOSE, "libmdmonitor", "insert: com.korvane.modemlogger-all"));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_VERBOSE, "libmdmonitor", "push_back: com.korvane.modemlogger-KV6833"));
    EXPECT_TRUE(manager.isAuthorized("com.korvane.modemlogger"));
    // The temporary string has its own storage, so this passes only if names are compared by
    // content, not by address.
    EXPECT_TRUE(manager.isAuthorized(std::string("com.korvane.mdmi.host").c_str()));
    // A longer name that merely starts with a known one is refused.
    EXPECT_FALSE(manager.isAuthorized("com.korvane.modemlogger2"));
    EXPECT_FALSE(manager.isAuthorized(nullptr));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor", "strange scenario: NULL client\n"));
}

}  // namespace
