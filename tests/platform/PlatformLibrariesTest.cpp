// libmdmi.so runs on the device's own libraries where Debian packages them: the Android log, libutils'
// reference counting and BoringSSL. Each symbol is looked up through the loaded library and must come from
// the packaged library, not from a copy of our own.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// The file that defines the symbol as seen from the library's handle, or the lookup error.
std::string DefiningFile(void* handle, const char* symbol) {
    void* address = dlsym(handle, symbol);
    if (address == nullptr) return std::string("not found: ") + symbol;
    Dl_info info {};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return std::string("no file for ") + symbol;
    return info.dli_fname;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

TEST(PlatformLibraries, TheLibraryRunsOnThePackagedAndroidLibraries) {
    void* handle = dlopen(MDMI_LIBRARY_PATH, RTLD_NOW);
    ASSERT_NE(handle, nullptr) << dlerror();
    struct Case {
        const char* symbol;
        const char* file;  // the end of the defining file's path
    } const cases[] = {
        {"__android_log_print", "/android/liblog.so.0"},
        {"__android_log_set_logger", "/android/liblog.so.0"},
        {"_ZNK7android7RefBase9incStrongEPKv", "/android/libutils.so.0"},            // RefBase::incStrong
        {"_ZN7android7RefBase12weakref_type16attemptIncStrongEPKv", "/android/libutils.so.0"},  // promote
        {"EVP_md5", "/android/libcrypto.so.0"},
        // What no package gives stays ours.
        {"__system_property_get", "/libmdmi_platform.so"},
        {"_ZN7android4hidl4base4V1_05IBase11linkToDeathERKNS_2spINS_8hardware20hidl_death_recipientEEEm",
         "/libmdmi_platform.so"},
    };
    for (const Case& c : cases) {
        const std::string file = DefiningFile(handle, c.symbol);
        EXPECT_TRUE(EndsWith(file, c.file)) << c.symbol << " comes from " << file;
    }
    dlclose(handle);
}
