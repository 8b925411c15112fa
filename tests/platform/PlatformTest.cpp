#include <android/log.h>
#include <gtest/gtest.h>
#include <sys/system_properties.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "mdmi_platform/device_path.h"
#include "mdmi_platform/log_capture.h"
#include "mdmi_platform/properties.h"

using mdmi_platform::ScopedLogCapture;

TEST(AndroidLog, CaptureRecordsPriorityTagAndFormattedText) {
    ScopedLogCapture capture;
    __android_log_print(ANDROID_LOG_DEBUG, "tagA", "value=%d name=%s", 42, "x");
    std::string big(3000, 'z');
    __android_log_print(ANDROID_LOG_ERROR, "tagB", "%s!", big.c_str());
    auto records = capture.Take();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].priority, ANDROID_LOG_DEBUG);
    EXPECT_EQ(records[0].tag, "tagA");
    EXPECT_EQ(records[0].text, "value=42 name=x");
    EXPECT_EQ(records[1].text, big + "!");  // longer than the stack buffer
    EXPECT_TRUE(capture.Take().empty());
}

TEST(AndroidLog, StderrPriorityComesFromTheEnvironment) {
    unsetenv("MDMI_LOG_PRIORITY");
    EXPECT_FALSE(__android_log_is_loggable(ANDROID_LOG_INFO, "t", ANDROID_LOG_DEFAULT));
    EXPECT_TRUE(__android_log_is_loggable(ANDROID_LOG_WARN, "t", ANDROID_LOG_DEFAULT));
    setenv("MDMI_LOG_PRIORITY", "2", 1);
    EXPECT_TRUE(__android_log_is_loggable(ANDROID_LOG_VERBOSE, "t", ANDROID_LOG_DEFAULT));
    setenv("MDMI_LOG_PRIORITY", "7", 1);
    EXPECT_FALSE(__android_log_is_loggable(ANDROID_LOG_ERROR, "t", ANDROID_LOG_DEFAULT));
    {
        ScopedLogCapture capture;  // capture sees everything, whatever the stderr level
        EXPECT_TRUE(__android_log_is_loggable(ANDROID_LOG_VERBOSE, "t", ANDROID_LOG_DEFAULT));
    }
    unsetenv("MDMI_LOG_PRIORITY");
}

TEST(SystemProperties, SetGetClearAndLimits) {
    mdmi_platform::ClearProperties();
    char value[PROP_VALUE_MAX];
    EXPECT_EQ(__system_property_get("ro.product.model", value), 0);
    EXPECT_STREQ(value, "");
    EXPECT_EQ(__system_property_set("ro.product.model", "Phone X"), 0);
    EXPECT_EQ(__system_property_get("ro.product.model", value), 7);
    EXPECT_STREQ(value, "Phone X");
    EXPECT_EQ(__system_property_set("too.long", std::string(PROP_VALUE_MAX, 'a').c_str()), -1);
    EXPECT_EQ(__system_property_set(std::string(PROP_VALUE_MAX - 1, 'b').c_str(), "ok"), 0);
    EXPECT_EQ(__system_property_set(nullptr, "x"), -1);
    mdmi_platform::ClearProperties();
    EXPECT_EQ(__system_property_get("ro.product.model", value), 0);
}

TEST(SystemProperties, LoadsNameValueFile) {
    mdmi_platform::ClearProperties();
    const std::string path = ::testing::TempDir() + "/props.txt";
    std::ofstream(path) << "# comment\n\nro.build.type=user\r\nempty=\nbad line\npersist.x=a=b\n";
    ASSERT_TRUE(mdmi_platform::LoadPropertiesFile(path));
    char value[PROP_VALUE_MAX];
    __system_property_get("ro.build.type", value);
    EXPECT_STREQ(value, "user");
    EXPECT_EQ(__system_property_get("empty", value), 0);
    __system_property_get("persist.x", value);
    EXPECT_STREQ(value, "a=b");
    EXPECT_FALSE(mdmi_platform::LoadPropertiesFile(path + ".missing"));
    mdmi_platform::ClearProperties();
}

TEST(DevicePath, PrefixesSysrootOnlyForAbsolutePaths) {
    unsetenv("MDMI_SYSROOT");
    EXPECT_EQ(mdmi_platform::DevicePath("/vendor/etc/mddb"), "/vendor/etc/mddb");
    setenv("MDMI_SYSROOT", "/tmp/root/", 1);
    EXPECT_EQ(mdmi_platform::DevicePath("/vendor/etc/mddb"), "/tmp/root/vendor/etc/mddb");
    EXPECT_EQ(mdmi_platform::DevicePath("relative/file"), "relative/file");
    setenv("MDMI_SYSROOT", "", 1);
    EXPECT_EQ(mdmi_platform::DevicePath("/data/vendor/md_mon/"), "/data/vendor/md_mon/");
    unsetenv("MDMI_SYSROOT");
}
