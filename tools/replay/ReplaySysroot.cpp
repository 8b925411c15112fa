/*
 * Builds a small copy of the device's folder tree in a temporary folder, with links to the chosen
 * layout file, and redirects the search there through an environment variable. Install() notes
 * each thing it makes at once, so Remove(), also called by the destructor, can undo a full or a
 * half-finished install. The variable belongs to the whole process, so two installed objects at a
 * time would disturb each other's value. FindDeviceLayout() is separate and makes nothing.
 */
#include "tools/replay/ReplaySysroot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <sys/system_properties.h>

#include "libmdmonitor/decoder/FrameDecoder.h"
#include "mdmi_platform/device_path.h"

namespace {

// The two folders the monitor's decoder searches, chosen by the single-binary modem property.
constexpr const char* kSingleBinFolder = "/data/vendor/md_mon/";
// One folder ends in a slash and the other does not; the loop in Install() takes both.
constexpr const char* kVendorFolder = "/vendor/etc/mddb";
constexpr const char* kLinkName = "mdm_layout_desc_replay.dat";

}  // namespace

ReplaySysroot::~ReplaySysroot() { Remove(); }

void ReplaySysroot::Remove() {
    // Set only at the end of Install(), so after a failed one the environment is left alone and
    // just the files go.
    if (m_installed) {
        if (m_hadSysroot)
            setenv("MDMI_SYSROOT", m_previousSysroot.c_str(), 1);
        else
            unsetenv("MDMI_SYSROOT");
    }
    // Newest first, because rmdir() takes only an empty folder: the link must go before its
    // folder, and a folder before its parent.
    for (auto it = m_made.rbegin(); it != m_made.rend(); ++it) {
        struct stat st {};
        // lstat() does not follow links, so a link is seen as itself and unlink() removes it, not
        // the layout it points to.
        if (lstat(it->c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            rmdir(it->c_str());
        else
            unlink(it->c_str());
    }
    m_made.clear();
    m_installed = false;
}

bool ReplaySysroot::Install(const std::string& layoutPath, std::string& error) {
    char absolute[PATH_MAX];
    // The link lies in another folder, where a relative target would be looked up from the wrong
    // place. This also catches a layout that does not exist.
    if (realpath(layoutPath.c_str(), absolute) == nullptr) {
        error = layoutPath + ": " + std::strerror(errno);
        return false;
    }
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    std::string pattern = base + "/mdmi-replay-XXXXXX";
    // mkdtemp() writes the name it chose over the X characters, so it needs a writable copy ending
    // in a null.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        error = "cannot make a folder for the layout in " + base + (tmp != nullptr && *tmp != '\0' ? " (TMPDIR)" : "") +
                ": " + std::strerror(errno);
        return false;
    }
    const std::string root = buffer.data();
    m_made.push_back(root);
    // Both folders get a link, so the layout is there whichever one the modem property selects.
    for (const char* folder : {kVendorFolder, kSingleBinFolder}) {
        std::string at = root;
        std::string rest = folder;
        // Starts after the leading slash and makes one level at a time: /vendor, /vendor/etc, then
        // /vendor/etc/mddb, under the root. A level that exists already is accepted and not noted
        // a second time.
        size_t start = 1;
        while (start < rest.size()) {
            size_t slash = rest.find('/', start);
            if (slash == std::string::npos) slash = rest.size();
            at += "/" + rest.substr(start, slash - start);
            start = slash + 1;
            if (mkdir(at.c_str(), 0700) == 0) {
                m_made.push_back(at);
            } else if (errno != EEXIST) {
                error = at + ": " + std::strerror(errno);
                return false;
            }
        }
        const std::string link = at + "/" + kLinkName;
        if (symlink(absolute, link.c_str()) != 0) {
            error = link + ": " + std::strerror(errno);
            return false;
        }
        m_made.push_back(link);
    }
    // Copied before setenv(), which may invalidate the pointer. Whether it was set is kept apart,
    // as an empty value is not the same as none.
    const char* previous = std::getenv("MDMI_SYSROOT");
    m_hadSysroot = previous != nullptr;
    if (m_hadSysroot) m_previousSysroot = previous;
    setenv("MDMI_SYSROOT", root.c_str(), 1);
    m_installed = true;
    return true;
}

std::string FindDeviceLayout() {
    char value[PROP_VALUE_MAX] = {};
    __system_property_get("ro.vendor.korvane_single_bin_modem_support", value);
    // An unset property leaves the value empty, which selects the vendor folder.
    const std::string folder = mdmi_platform::DevicePath(std::strcmp(value, "1") == 0 ? kSingleBinFolder : kVendorFolder);
    char found[libmdmonitor::FrameDecoder::kPathBufferSize] = {};
    if (!libmdmonitor::FrameDecoder::SearchLayoutFile(folder.c_str(), found, sizeof found)) return std::string();
    return found;
}
