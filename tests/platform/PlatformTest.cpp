/*
 * Checks the platform layer that stands in for the device: what reaches the log and at which
 * priority, the system property store, and the mapping of device paths onto a sysroot. The log
 * tests read results through a ScopedLogCapture, whose Take hands over the records gathered so
 * far. Minimum priority, properties and environment variables belong to the whole process, so the
 * tests that change them put the old priority back, clear the store or unset the variable before
 * they end. A test that returns early or leaves that step out would change the starting point of
 * the tests after it.
 */
#include <android/log.h>
#include <gtest/gtest.h>
#include <sys/system_properties.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "mdmi_platform/device_path.h"
#include "mdmi_platform/log_capture.h"
#include "mdmi_platform/log_priority.h"
#include "mdmi_platform/properties.h"

using mdmi_platform::ScopedLogCapture;

// The capture goes through liblog's logger hook: every priority reaches it, with its tag and the text
// liblog formatted, and nothing does once it stops.
TEST(AndroidLog, CaptureRecordsPriorityTagAndFormattedText) {
    {
        ScopedLogCapture capture;
        __android_log_print(ANDROID_LOG_VERBOSE, "tagV", "value=%d name=%s", 42, "x");
        __android_log_write(ANDROID_LOG_DEBUG, "tagD", "written");
        __android_log_print(ANDROID_LOG_ERROR, "tagE", "%s", "error");
        auto records = capture.Take();
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(records[0].priority, ANDROID_LOG_VERBOSE);
        EXPECT_EQ(records[0].tag, "tagV");
        EXPECT_EQ(records[0].text, "value=42 name=x");
        EXPECT_EQ(records[1].priority, ANDROID_LOG_DEBUG);
        EXPECT_EQ(records[1].text, "written");
        EXPECT_EQ(records[2].priority, ANDROID_LOG_ERROR);
        // The first Take emptied the capture, so a second one without logging in between finds
        // nothing. The next Take therefore holds just the long line.
        EXPECT_TRUE(capture.Take().empty());
        // The device's liblog formats into 1024 bytes: a longer line arrives cut, as it does in logcat.
        __android_log_print(ANDROID_LOG_DEBUG, "tagB", "%s!", std::string(3000, 'z').c_str());
        records = capture.Take();
        ASSERT_EQ(records.size(), 1u);
        // The 1024 bytes include the terminating null, which leaves 1023 characters. The 3000 z's
        // fill them all and the exclamation mark is lost.
        EXPECT_EQ(records[0].text, std::string(1023, 'z'));
    }
    ScopedLogCapture later;
    {
        ScopedLogCapture inner;  // a second start only clears; the first stop ends the capture
    }
    __android_log_print(ANDROID_LOG_ERROR, "tagE", "after the capture");
    EXPECT_TRUE(later.Take().empty());
}

// liblog's rule: a message is written when its priority is at least the process's minimum; silent
// silences everything. The capture lowers the minimum to verbose and gives the old one back.
TEST(AndroidLog, MinimumPriorityDecidesWhatIsWritten) {
    const int before = __android_log_get_minimum_priority();
    // The minimum runs one step further than the message priorities: at silent, even a fatal
    // message must be refused. With minimum WARN, for example, INFO is refused while WARN and
    // ERROR pass.
    for (int minimum = ANDROID_LOG_VERBOSE; minimum <= ANDROID_LOG_SILENT; ++minimum) {
        __android_log_set_minimum_priority(minimum);
        for (int p = ANDROID_LOG_VERBOSE; p <= ANDROID_LOG_FATAL; ++p)
            EXPECT_EQ(__android_log_is_loggable(p, "libmdmonitor", ANDROID_LOG_DEFAULT) != 0, p >= minimum)
                << "priority " << p << " with minimum " << minimum;
    }
    // WARN differs both from the verbose level the capture sets and from the ERROR set inside the
    // block, so the check after the block can tell a real restore from a value left behind.
    __android_log_set_minimum_priority(ANDROID_LOG_WARN);
    {
        ScopedLogCapture capture;
        EXPECT_TRUE(__android_log_is_loggable(ANDROID_LOG_VERBOSE, "t", ANDROID_LOG_DEFAULT));
        __android_log_set_minimum_priority(ANDROID_LOG_ERROR);  // a program may raise it while capturing
        __android_log_print(ANDROID_LOG_WARN, "t", "below the minimum");
        __android_log_print(ANDROID_LOG_ERROR, "t", "at the minimum");
        const auto records = capture.Take();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].text, "at the minimum");
    }
    // The capture gives back the level it found at its start, WARN, and not the ERROR that was set
    // while it ran.
    EXPECT_EQ(__android_log_get_minimum_priority(), ANDROID_LOG_WARN);
    __android_log_set_minimum_priority(before);
}

// A program's log priority: MDMI_LOG_PRIORITY when it holds a number, otherwise the program's own choice;
// both kept within verbose .. silent.
TEST(AndroidLog, ProgramPriorityComesFromTheEnvironment) {
    const int before = __android_log_get_minimum_priority();
    struct Case {
        const char* env;  // null: unset
        int otherwise;
        int minimum;
    } const cases[] = {
        {nullptr, ANDROID_LOG_WARN, ANDROID_LOG_WARN}, {"", ANDROID_LOG_INFO, ANDROID_LOG_INFO},
        {"2", ANDROID_LOG_WARN, ANDROID_LOG_VERBOSE},  {"7", ANDROID_LOG_WARN, ANDROID_LOG_FATAL},
        {"debug", ANDROID_LOG_WARN, ANDROID_LOG_WARN}, {"3x", ANDROID_LOG_ERROR, ANDROID_LOG_ERROR},
        {"0", ANDROID_LOG_WARN, ANDROID_LOG_VERBOSE},  {"12", ANDROID_LOG_WARN, ANDROID_LOG_SILENT},
        {nullptr, 1, ANDROID_LOG_VERBOSE},             {nullptr, 9, ANDROID_LOG_SILENT},
    };
    // Text counts as a number when all of it is numeric: "3x" falls back to the caller's ERROR.
    // Numbers are then clamped, so "0" becomes verbose and "12" becomes silent. The caller's own
    // choice passes through the same clamp, as 1 and 9 show.
    for (const Case& c : cases) {
        if (c.env != nullptr)
            setenv("MDMI_LOG_PRIORITY", c.env, 1);
        else
            unsetenv("MDMI_LOG_PRIORITY");
        mdmi_platform::UseLogPriority(c.otherwise);
        EXPECT_EQ(__android_log_get_minimum_priority(), c.minimum) << (c.env ? c.env : "unset") << " " << c.otherwise;
    }
    unsetenv("MDMI_LOG_PRIORITY");
    __android_log_set_minimum_priority(before);
}

// Get returns the length of the value and writes an empty string for a name that is not set, so a
// caller can use the buffer without checking the result first.
TEST(SystemProperties, SetGetClearAndLimits) {
    mdmi_platform::ClearProperties();
    char value[PROP_VALUE_MAX];
    EXPECT_EQ(__system_property_get("ro.product.model", value), 0);
    EXPECT_STREQ(value, "");
    EXPECT_EQ(__system_property_set("ro.product.model", "Phone X"), 0);
    EXPECT_EQ(__system_property_get("ro.product.model", value), 7);
    EXPECT_STREQ(value, "Phone X");
    // PROP_VALUE_MAX counts the terminating null, so a value of exactly that many characters is
    // one too long and is refused with -1.
    EXPECT_EQ(__system_property_set("too.long", std::string(PROP_VALUE_MAX, 'a').c_str()), -1);
    // The length limit on values is not applied to this name: PROP_VALUE_MAX - 1 characters are
    // accepted.
    EXPECT_EQ(__system_property_set(std::string(PROP_VALUE_MAX - 1, 'b').c_str(), "ok"), 0);
    EXPECT_EQ(__system_property_set(nullptr, "x"), -1);
    mdmi_platform::ClearProperties();
    EXPECT_EQ(__system_property_get("ro.product.model", value), 0);
}

TEST(SystemProperties, LoadsNameValueFile) {
    mdmi_platform::ClearProperties();
    const std::string path = ::testing::TempDir() + "/props.txt";
    // One line for each parsing rule: comments and blank lines are skipped, the carriage return
    // before a newline is dropped, a name may have an empty value, and a line without an equals
    // sign does not make the load fail. The split is at the first equals sign, so persist.x keeps
    // "a=b".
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
    // The sysroot's trailing slash and the path's leading one are joined into a single slash.
    EXPECT_EQ(mdmi_platform::DevicePath("/vendor/etc/mddb"), "/tmp/root/vendor/etc/mddb");
    EXPECT_EQ(mdmi_platform::DevicePath("relative/file"), "relative/file");
    // An empty sysroot acts like an unset one, and the path keeps its own trailing slash.
    setenv("MDMI_SYSROOT", "", 1);
    EXPECT_EQ(mdmi_platform::DevicePath("/data/vendor/md_mon/"), "/data/vendor/md_mon/");
    unsetenv("MDMI_SYSROOT");
}
