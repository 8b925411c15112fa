// The EM filter image: finding and loading it, the per-SIM switch edits against the layout, the checksum
// pass and the dumps, with every write kept inside the image.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "MonitorTestSupport.h"
#include "libmdmonitor/core/EMFilterManager.h"
#include "libmdmonitor/core/MonitorCore.h"
#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/decoder/FrameDecoder.h"
#include "mdmi_platform/log_capture.h"
#include "mdmi_platform/properties.h"
#include <sys/system_properties.h>

using namespace libmdmonitor;
using namespace monitor_test;
using mdmi_platform::ScopedLogCapture;

namespace {

constexpr int kError = ANDROID_LOG_ERROR;
constexpr const char* kTag = "libmdmonitor";

// A layout whose EM_FILTER_INFO section holds exactly the given lines.
std::unique_ptr<FrameDecoder> DecoderWithEmFilterInfo(const std::string& name, const std::string& lines) {
    // The given lines are appended as they are, so each needs its own newline, and all of them
    // fall under the last section header. The two sections before it are the same for every test.
    const std::string text = "#MSG_INFO\nMSG_ID_OFFSET,4,4\nSIM_IDX_OFFSET,2,1\n#OTA_INFO\nOTA_TRACE_ID_OFFSET,4,4\n"
                             "OTA_SIM_IDX_OFFSET,2,1\n#EM_FILTER_INFO\n" + lines;
    // The name picks the file, so two layouts alive in one test need different names or the second
    // overwrites the first.
    const std::string path = WriteDeviceFile("/layouts/" + name + ".dat", Bytes(text.begin(), text.end()));
    return std::make_unique<FrameDecoder>(path.c_str());
}

// Shared ground for the tests: each one installs an image file, builds a manager that reads it
// while being constructed, edits the manager's buffer and compares a copy of that buffer byte for
// byte. Properties, the debug level and the image file outlive a test, so they are reset around
// each one.
class EMFilterManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        mdmi_platform::ClearProperties();
        // The level is a global of the library; TearDown sets it to 6 again so that this value
        // does not reach other suites in the same process.
        monitorDebugLevel = 2;
    }
    void TearDown() override {
        monitorDebugLevel = 6;
        RemoveEmFilterImage();
        mdmi_platform::ClearProperties();
    }
    // A manager loaded with an image of the given bytes.
    std::unique_ptr<EMFilterManager> ManagerWith(const Bytes& image) {
        // The file has to be in place first, because the manager loads it in its constructor.
        InstallEmFilterImage(image);
        auto manager = std::make_unique<EMFilterManager>();
        // An EXPECT, since gtest's ASSERT macros return without a value and cannot be used in a
        // function that returns something.
        EXPECT_TRUE(manager->IsLoaded());
        return manager;
    }
    // Copies the buffer, so an image taken before an edit keeps its old bytes.
    static Bytes ImageOf(const EMFilterManager& m) {
        return Bytes(m.GetBuffer(), m.GetBuffer() + m.GetBufferSize());
    }
};

TEST_F(EMFilterManagerTest, SearchTakesOnlyNamesEndingInBin) {
    const std::string folder = SysRoot() + "/search_case";
    // Three near misses, each wrong in one way: text after the extension, the extension in
    // capitals, and a letter before the prefix. The search has to fail with all three present,
    // then find the one good name added beside them.
    WriteDeviceFile("/search_case/em_filter_a.bin.bak", {1});
    WriteDeviceFile("/search_case/em_filter.BIN", {1});
    WriteDeviceFile("/search_case/xem_filter.bin", {1});
    char path[256] = {};
    EXPECT_FALSE(EMFilterManager::SearchModemEMFilterBinFile(folder.c_str(), path, sizeof path));
    WriteDeviceFile("/search_case/em_filter_b.bin", {1});
    ASSERT_TRUE(EMFilterManager::SearchModemEMFilterBinFile(folder.c_str(), path, sizeof path));
    EXPECT_EQ(folder + "/em_filter_b.bin", path);

    ScopedLogCapture capture;
    // A null buffer is refused even though the given size is not zero, and the log line reports
    // both values.
    EXPECT_FALSE(EMFilterManager::SearchModemEMFilterBinFile(folder.c_str(), nullptr, 10));
    EXPECT_TRUE(capture.Contains(kError, kTag,
                                 "SearchModemEMFilterBinFile(): Bad parameters. pathBuffer = [(nil)], pathBufferSize = [10]"));
}

TEST_F(EMFilterManagerTest, LoadsFromFirmwareFolderUnlessSingleBinModem) {
    const Bytes image = MakeEmFilterImage();
    // The image stays in the firmware folder for the whole test. When the single-bin property is
    // set later, the second manager must still fail, which shows that the property replaces the
    // search folder and that there is no fallback to the first one.
    InstallEmFilterImage(image);
    {
        EMFilterManager manager;
        ASSERT_TRUE(manager.IsLoaded());
        EXPECT_EQ(image, ImageOf(manager));
    }
    // A single-bin modem keeps its image under /data/vendor/md_mon/, where there is none.
    __system_property_set("ro.vendor.korvane_single_bin_modem_support", "1");
    ScopedLogCapture capture;
    EMFilterManager manager;
    EXPECT_FALSE(manager.IsLoaded());
    EXPECT_EQ(nullptr, manager.GetBuffer());
    EXPECT_TRUE(capture.Contains(kError, kTag,
                                 "Failed to find em filter bin file in folder [" + SysRoot() + "/data/vendor/md_mon/]."));
    // Loading can be asked for again on a manager that failed; the result is an errno value, here
    // the one for a file that does not exist.
    EXPECT_EQ(ENOENT, manager.LoadDefaultModemEMFilterBinFile());
}

TEST_F(EMFilterManagerTest, MissingImageIsReportedAndEditsAreRefused) {
    RemoveEmFilterImage();
    ScopedLogCapture capture;
    EMFilterManager manager;
    EXPECT_FALSE(manager.IsLoaded());
    EXPECT_TRUE(capture.Contains(kError, kTag,
                                 "Failed to find em filter file in folder [" + SysRoot() + "/vendor/etc/firmware]."));
    EXPECT_TRUE(capture.Contains(kError, kTag, "Failed to open filter file []. errno = [2] (No such file or directory)"));
    // The layout itself is valid, four one-byte switches from offset 0, so the two refusals below
    // come from the missing image and not from the decoder.
    auto decoder = DecoderWithEmFilterInfo("noimage", "EM_UPDATE_INFO_STATUS_SIZE,1\nEM_UPDATE_INFO_REQ_ARRAY_NUM,4\n"
                                                      "EM_UPDATE_INFO_REQ_OFFSET_1,0\n");
    EXPECT_FALSE(manager.Filter_EnableEM(decoder.get(), 0, 1));
    EXPECT_FALSE(manager.Filter_DisableAllEM(decoder.get(), 0));
    // Without an image there is no frame to sum, and the pass counts that as success, unlike the
    // switch edits.
    EXPECT_TRUE(manager.Filter_UpdateDHLDataCheckSum());
    manager.DumpEMFilterBufferToFile();  // nothing to write, nothing written
}

// An empty image file loads as an empty image: nothing to edit, and saving and putting it back touches no
// buffer. (Found by fuzzing: restoring it passed a null source to memcpy, undefined even for no bytes.)
TEST_F(EMFilterManagerTest, AnEmptyImageSavesAndRestoresAsNothing) {
    // Loaded and non-empty are different things: the helper expects IsLoaded() to be true here
    // although the size is 0.
    auto manager = ManagerWith({});
    EXPECT_EQ(0u, manager->GetBufferSize());
    const std::vector<uint8_t> saved = manager->SaveImage();
    EXPECT_TRUE(saved.empty());
    manager->RestoreImage(saved);
    EXPECT_EQ(0u, manager->GetBufferSize());
    auto decoder = DecoderWithEmFilterInfo("empty", "EM_UPDATE_INFO_STATUS_SIZE,1\nEM_UPDATE_INFO_REQ_ARRAY_NUM,4\n"
                                                    "EM_UPDATE_INFO_REQ_OFFSET_1,0\n");
    // Switch 1 would lie at offset 1, past the end of an image of 0 bytes, so the edit fails while
    // the checksum pass still succeeds.
    EXPECT_FALSE(manager->Filter_EnableEM(decoder.get(), 0, 1));
    EXPECT_TRUE(manager->Filter_UpdateDHLDataCheckSum());
}

// A sparse file of the given size under the device root.
void WriteSparseDeviceFile(const std::string& devicePath, off_t size) {
    // The file is created empty and then stretched by ftruncate, which adds a hole instead of
    // data, so images of 16 MiB need hardly any disk space or writing time.
    WriteDeviceFile(devicePath, {});
    const int fd = open((SysRoot() + devicePath).c_str(), O_WRONLY);
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_GE(fd, 0);
    EXPECT_EQ(0, ftruncate(fd, size));
    close(fd);
}

// Whatever lies in the firmware folder under the image's name, the manager (and the core around it) is
// built: only a regular file of a size the modem can be sent is taken as the image.
TEST_F(EMFilterManagerTest, OnlyARegularFileOfBoundedSizeIsTakenAsTheImage) {
    RemoveEmFilterImage();
    const std::string folder = SysRoot() + "/vendor/etc/firmware";
    const std::string dir = folder + "/em_filter_dir.bin";
    // The folder's name fits the search pattern, so only a check of the file type can keep it from
    // being taken as the image.
    ASSERT_EQ(0, mkdir(dir.c_str(), 0755));
    {
        SCOPED_TRACE("a folder named like the image");
        std::unique_ptr<EMFilterManager> manager;
        // If the constructor throws, the pointer stays null, and the ASSERT after it stops the
        // test before the pointer is used.
        EXPECT_NO_THROW(manager = std::make_unique<EMFilterManager>());
        ASSERT_NE(nullptr, manager);
        EXPECT_FALSE(manager->IsLoaded());
        EXPECT_EQ(nullptr, manager->GetBuffer());
        EXPECT_NE(0, manager->LoadDefaultModemEMFilterBinFile());
        EXPECT_NO_THROW(MonitorCore());
    }
    {
        SCOPED_TRACE("the folder and an image beside it");
        const Bytes image = MakeEmFilterImage();
        // Two entries now fit the name, and the order in which a directory lists them is not
        // fixed. The regular file must be loaded whichever comes first.
        InstallEmFilterImage(image);
        std::unique_ptr<EMFilterManager> manager;
        EXPECT_NO_THROW(manager = std::make_unique<EMFilterManager>());
        ASSERT_NE(nullptr, manager);
        ASSERT_TRUE(manager->IsLoaded());
        EXPECT_EQ(image, ImageOf(*manager));
        // Only the image goes here; the folder is removed by the rmdir below, which also needs it
        // to be empty.
        RemoveEmFilterImage();
    }
    ASSERT_EQ(0, rmdir(dir.c_str()));
    {
        SCOPED_TRACE("an image larger than the bound");
        const std::string devicePath = "/vendor/etc/firmware/em_filter_huge.bin";
        // One byte over the bound: 16 * 1024 * 1024 = 16777216, so the file has 16777217 bytes,
        // the two numbers in the expected log line.
        WriteSparseDeviceFile(devicePath, static_cast<off_t>(EMFilterManager::kMaxImageSize) + 1);
        ScopedLogCapture capture;
        std::unique_ptr<EMFilterManager> manager;
        EXPECT_NO_THROW(manager = std::make_unique<EMFilterManager>());
        ASSERT_NE(nullptr, manager);
        EXPECT_FALSE(manager->IsLoaded());
        EXPECT_EQ(nullptr, manager->GetBuffer());
        EXPECT_TRUE(capture.Contains(kError, kTag,
                                     "EM filter file [" + folder + "/em_filter_huge.bin] size [16777217] is larger "
                                     "than [16777216] bytes."));
        // The size error has its own errno value, which tells it apart from a missing file.
        EXPECT_EQ(EFBIG, manager->LoadDefaultModemEMFilterBinFile());
        // Removed at once so that the next search can find only the file of its own case.
        RemoveDeviceFile(devicePath);
    }
    {
        SCOPED_TRACE("an image of exactly the bound");
        const std::string devicePath = "/vendor/etc/firmware/em_filter_bound.bin";
        // The bound is inclusive: a file of exactly this size loads whole.
        WriteSparseDeviceFile(devicePath, static_cast<off_t>(EMFilterManager::kMaxImageSize));
        EMFilterManager manager;
        EXPECT_TRUE(manager.IsLoaded());
        EXPECT_EQ(EMFilterManager::kMaxImageSize, manager.GetBufferSize());
        RemoveDeviceFile(devicePath);
    }
}

// One image before and after the checksum pass. Where both are equal, the pass must leave the
// image as it was.
struct ChecksumCase {
    const char* name;
    Bytes image;
    Bytes expected;
};

TEST_F(EMFilterManagerTest, ChecksumPassWritesEachFrameSumAndStaysInside) {
    const Bytes sync = {0xAC, 0xDB, 0xCF, 0xE5};
    // Builds one frame: 4 sync bytes, 2 filler bytes, the payload length at index 6, a zero, the
    // payload, 6 zeros, the checksum and a closing 0x99. A payload of n bytes thus gives 16 + n
    // bytes with the checksum at index 14 + n. The length is cast to one byte, so payloads must
    // stay below 256 bytes.
    auto frame = [&](const Bytes& payload, uint8_t checksum) {
        Bytes f = sync;
        f.insert(f.end(), {0x11, 0x22, static_cast<uint8_t>(payload.size()), 0});
        f.insert(f.end(), payload.begin(), payload.end());
        f.insert(f.end(), {0, 0, 0, 0, 0, 0, checksum, 0x99});
        return f;
    };
    // Joins parts into one image, so that frames can start at odd offsets or follow each other
    // directly.
    auto concat = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // A payload holding the sync bytes, a frame running past the end, and an image too short to scan.
    const Bytes syncPayload = {0xAC, 0xDB, 0xCF, 0xE5, 0x01};
    Bytes pastEnd = frame({1, 2, 3}, 0);
    // The frame has 19 bytes but now claims a payload of 200, which puts its checksum at index
    // 214. Nothing may be written for it.
    pastEnd[6] = 200;
    // The checksum is the low byte of the sum of the payload bytes alone: 1 + 2 + 3 = 6, and 0xFF
    // + 0x02 = 0x101 gives 0x01. Sync bytes within a payload are summed like others: 0xAC + 0xDB +
    // 0xCF + 0xE5 + 0x01 = 0x33C gives 0x3C. After three garbage bytes the first frame starts at 3
    // and, being 17 bytes long, the second at 20.
    const ChecksumCase cases[] = {
        {"example", frame({1, 2, 3}, 0x00), frame({1, 2, 3}, 0x06)},
        {"wraps", frame({0xFF, 0x02}, 0x00), frame({0xFF, 0x02}, 0x01)},
        {"garbage then two frames", concat({{7, 7, 7}, frame({4}, 0), frame({5, 6}, 0)}),
         concat({{7, 7, 7}, frame({4}, 4), frame({5, 6}, 11)})},
        {"sync inside payload", frame(syncPayload, 0), frame(syncPayload, 0x3C)},
        {"frame reaching past the end", pastEnd, pastEnd},
        {"eight bytes", concat({sync, {0, 0, 1, 0}}), concat({sync, {0, 0, 1, 0}})},
    };
    for (const ChecksumCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto manager = ManagerWith(c.image);
        EXPECT_TRUE(manager->Filter_UpdateDHLDataCheckSum());
        EXPECT_EQ(c.expected, ImageOf(*manager));
    }
}

TEST_F(EMFilterManagerTest, SingleSwitchEditsWriteLittleEndianValues) {
    // Offsets in the layout count SIMs from 1, while the calls count from 0: simIdx 0 uses
    // OFFSET_1 and simIdx 2 uses OFFSET_3. OFFSET_2 is left out on purpose of the case further
    // down.
    auto decoder = DecoderWithEmFilterInfo("w2", "EM_UPDATE_INFO_STATUS_SIZE,2\nEM_UPDATE_INFO_REQ_ARRAY_NUM,8\n"
                                                 "EM_UPDATE_INFO_REQ_OFFSET_1,64\nEM_UPDATE_INFO_REQ_OFFSET_3,96\n");
    // The 0xEE fill differs from both switch values, so a stray write of 0 or 1 shows up in the
    // comparison of the whole image.
    auto manager = ManagerWith(Bytes(128, 0xEE));
    ScopedLogCapture capture;
    ASSERT_TRUE(manager->Filter_EnableEM(decoder.get(), 0, 3));
    Bytes expected(128, 0xEE);
    // Switch 3 of two-byte switches from 64 starts at 64 + 3 * 2 = 70 = 0x46. The low byte comes
    // first, and the high byte is written too.
    expected[0x46] = 0x01;
    expected[0x47] = 0x00;
    EXPECT_EQ(expected, ImageOf(*manager));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_DEBUG, kTag, "Filter_EnableEM(): Write . emIdx=[3]. simIdx=[0]."));

    ASSERT_TRUE(manager->Filter_DisableEM(decoder.get(), 0, 3));
    expected[0x46] = 0x00;
    EXPECT_EQ(expected, ImageOf(*manager));

    // SIM 2 has no array in this layout: nothing changes and the edit succeeds.
    EXPECT_TRUE(manager->Filter_EnableEM(decoder.get(), 1, 3));
    EXPECT_TRUE(manager->Filter_EnableAllEM(decoder.get(), 1));
    EXPECT_EQ(expected, ImageOf(*manager));

    // Eight switches have indexes 0 to 7, so 8 is the first one refused.
    EXPECT_FALSE(manager->Filter_EnableEM(decoder.get(), 0, 8));
    EXPECT_TRUE(capture.Contains(kError, kTag, "Filter_EnableEM(): Bad parameters.  emIdx= [8], totalEMNum=[8]."));
    EXPECT_FALSE(manager->Filter_DisableEM(nullptr, 0, 1));
    EXPECT_TRUE(capture.Contains(kError, kTag, "Filter_DisableEM(): Bad parameters.  pDecoder= [0], simIdx=[0]."));
    // A SIM index out of range is an error, unlike SIM index 1 above, which is valid but has no
    // array.
    EXPECT_FALSE(manager->Filter_DisableAllEM(decoder.get(), 4));

    // SIM 3's array runs from 96 to 112.
    EXPECT_TRUE(manager->Filter_EnableEM(decoder.get(), 2, 7));
    // The last switch of that array: 7 * 2 = 14 bytes in, with its second byte at 111, just inside
    // the end.
    EXPECT_EQ(0x01, ImageOf(*manager)[96 + 14]);
}

// One layout and one whole-array edit. A null error also means that the edit must succeed; any
// other value means failure with that line logged.
struct LayoutCase {
    const char* name;
    const char* lines;
    bool enableAll;
    Bytes expectedHead;  // first bytes of a 16-byte image of 0xEE after the edit
    const char* error;   // the error line, or null
};

TEST_F(EMFilterManagerTest, WholeArrayEditsFollowTheLayout) {
    // The bytes written run from the offset for count times width: five one-byte switches from 2
    // fill 2 to 6, two three-byte ones from 1 fill 1 to 6. Width 3 can be cleared, as that only
    // needs zeros, but not enabled. Eight two-byte switches from 4 would end at 20 in an image of
    // 16, so the edit is refused whole and even the part that fits stays untouched.
    const LayoutCase cases[] = {
        {"enable five one-byte switches", "EM_UPDATE_INFO_STATUS_SIZE,1\nEM_UPDATE_INFO_REQ_ARRAY_NUM,5\nEM_UPDATE_INFO_REQ_OFFSET_1,2\n",
         true, {0xEE, 0xEE, 1, 1, 1, 1, 1, 0xEE}, nullptr},
        {"enable four-byte switches", "EM_UPDATE_INFO_STATUS_SIZE,4\nEM_UPDATE_INFO_REQ_ARRAY_NUM,2\nEM_UPDATE_INFO_REQ_OFFSET_1,0\n",
         true, {1, 0, 0, 0, 1, 0, 0, 0}, nullptr},
        {"disable three-byte switches", "EM_UPDATE_INFO_STATUS_SIZE,3\nEM_UPDATE_INFO_REQ_ARRAY_NUM,2\nEM_UPDATE_INFO_REQ_OFFSET_1,1\n",
         false, {0xEE, 0, 0, 0, 0, 0, 0, 0xEE}, nullptr},
        {"three-byte switches cannot be enabled", "EM_UPDATE_INFO_STATUS_SIZE,3\nEM_UPDATE_INFO_REQ_ARRAY_NUM,2\nEM_UPDATE_INFO_REQ_OFFSET_1,0\n",
         true, Bytes(8, 0xEE), "Filter_EnableAllEM(): Un-supported EMFieldLen(3)."},
        {"no width", "EM_UPDATE_INFO_REQ_ARRAY_NUM,2\nEM_UPDATE_INFO_REQ_OFFSET_1,0\n", false, Bytes(8, 0xEE),
         "Filter_DisableAllEM(): Layout file doesn't have EM_UPDATE_INFO_STATUS_SIZE field."},
        {"no count", "EM_UPDATE_INFO_STATUS_SIZE,1\nEM_UPDATE_INFO_REQ_OFFSET_1,0\n", true, Bytes(8, 0xEE),
         "Filter_EnableAllEM(): Layout file doesn't have EM_UPDATE_INFO_REQ_ARRAY_NUM field."},
        {"array past the image", "EM_UPDATE_INFO_STATUS_SIZE,2\nEM_UPDATE_INFO_REQ_ARRAY_NUM,8\nEM_UPDATE_INFO_REQ_OFFSET_1,4\n",
         false, Bytes(8, 0xEE), "Filter_DisableAllEM(): Write at [4] size [16] reaches past the em filter image size [16]."},
        {"offset past the image", "EM_UPDATE_INFO_STATUS_SIZE,1\nEM_UPDATE_INFO_REQ_ARRAY_NUM,1\nEM_UPDATE_INFO_REQ_OFFSET_1,4096\n",
         true, Bytes(8, 0xEE), "Filter_EnableAllEM(): Write at [4096] size [1] reaches past the em filter image size [16]."},
    };
    int n = 0;
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The running number gives each case a layout file of its own.
        auto decoder = DecoderWithEmFilterInfo("case" + std::to_string(n++), c.lines);
        auto manager = ManagerWith(Bytes(16, 0xEE));
        ScopedLogCapture capture;
        const bool ok = c.enableAll ? manager->Filter_EnableAllEM(decoder.get(), 0)
                                    : manager->Filter_DisableAllEM(decoder.get(), 0);
        EXPECT_EQ(c.error == nullptr, ok);
        const Bytes image = ImageOf(*manager);
        EXPECT_EQ(c.expectedHead, Bytes(image.begin(), image.begin() + 8));
        // The second half must keep its fill in every case, which catches writes beyond the array
        // as well as partial ones.
        EXPECT_EQ(Bytes(8, 0xEE), Bytes(image.begin() + 8, image.end()));
        if (c.error != nullptr) {
            EXPECT_TRUE(capture.Contains(kError, kTag, c.error));
        }
    }
}

TEST_F(EMFilterManagerTest, DumpsAreNumberedFromZero) {
    auto manager = ManagerWith({1, 2, 3, 4});
    for (int i = 0; i < 3; ++i) manager->DumpEMFilterBufferToFile();
    // All three dumps are made before any is read, so each call must have used a new number.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Bytes({1, 2, 3, 4}),
                  ReadFile(SysRoot() + "/sdcard/Download/qelby_em_filter_" + std::to_string(i) + ".bin"));
    }
}

}  // namespace
