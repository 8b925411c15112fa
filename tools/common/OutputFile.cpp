/*
 * Writes go through a 64 KiB buffer to one descriptor, which Open obtains either as a temporary
 * file beside the target or as the target itself. Commit flushes, closes and then renames, and
 * Abandon undoes whatever Commit did not finish. An empty m_tempPath is what tells both that there
 * is nothing to rename or remove. The first failure is kept in m_error, and from then on Write
 * refuses data and Commit abandons.
 */
#include "tools/common/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "tools/common/FilePaths.h"

namespace {

constexpr size_t kBufferSize = 1 << 16;

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool WriteAll(int fd, const void* bytes, size_t n) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            // A signal arrived before any byte was taken, so the same range is tried again.
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

OutputFile::~OutputFile() { Abandon(); }

bool OutputFile::Fail(const std::string& what) {
    // Only the first message is kept, because later failures mostly follow from it; the false lets
    // callers return Fail(...) directly.
    if (m_error.empty()) m_error = m_path + ": " + what;
    return false;
}

bool OutputFile::Open(const std::string& path, const std::vector<NamedInput>& inputs) {
    m_path = path;
    m_error.clear();
    const FileIdentity target = IdentityOf(path);
    for (const NamedInput& input : inputs)
        if (target == IdentityOf(input.first)) return Fail("the output is " + input.second);
    struct stat st {};
    const bool exists = stat(path.c_str(), &st) == 0;
    m_buffer.reset(new uint8_t[kBufferSize]);
    m_used = 0;
    if (exists && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) return Fail("is a directory, not a file");
        m_fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (m_fd < 0) return Fail(std::string("cannot open for writing: ") + std::strerror(errno));
        return true;
    }
    // A link is followed, so that the file it names is replaced and the link stays.
    char resolved[PATH_MAX];
    m_finalPath = exists && realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
    const std::string folder = FolderOf(m_finalPath);
    // The temporary file shares the target's folder because rename cannot cross file systems:
    // "out/a.bin" gives "out/.a.bin.XXXXXX".
    const std::string pattern = folder + "/." + BaseOf(m_finalPath) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    m_fd = mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0) return Fail("cannot create a file in " + folder + ": " + std::strerror(errno));
    m_tempPath = name.data();
    // The mode a new file gets, or the one of the file it replaces.
    mode_t mode = exists ? (st.st_mode & 07777) : 0;
    // mkostemp creates the file as 0600, so the usual mode is worked out here. The umask can only
    // be read by setting it, hence the second call; a mask of 022 gives 0644.
    if (!exists) {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(m_fd, mode);
    return true;
}

bool OutputFile::Flush() {
    if (m_used == 0) return true;
    const bool ok = WriteAll(m_fd, m_buffer.get(), m_used);
    m_used = 0;
    if (!ok) return Fail(std::string("write failed: ") + std::strerror(errno));
    return true;
}

bool OutputFile::Write(const void* bytes, size_t n) {
    if (m_fd < 0 || !m_error.empty()) return Fail("not open for writing");
    // Buffered bytes must go out before a large block that bypasses the buffer, or the output
    // would be out of order. With 60000 bytes held, 10000 more cause a flush and are then
    // buffered.
    if (m_used + n > kBufferSize && !Flush()) return false;
    if (n >= kBufferSize) {
        if (!WriteAll(m_fd, bytes, n)) return Fail(std::string("write failed: ") + std::strerror(errno));
        return true;
    }
    std::memcpy(m_buffer.get() + m_used, bytes, n);
    m_used += n;
    return true;
}

bool OutputFile::Commit() {
    if (m_fd < 0) return Fail("not open for writing");
    if (!m_error.empty() || !Flush()) {
        Abandon();
        return false;
    }
    const int fd = m_fd;
    // Cleared before closing, so that Abandon does not close the same descriptor number again.
    m_fd = -1;
    if (::close(fd) != 0) {
        Fail(std::string("write failed: ") + std::strerror(errno));
        Abandon();
        return false;
    }
    if (!m_tempPath.empty()) {
        if (std::rename(m_tempPath.c_str(), m_finalPath.c_str()) != 0) {
            Fail(std::string("cannot put the file in place: ") + std::strerror(errno));
            Abandon();
            return false;
        }
        // After the rename the temporary name is gone; clearing it keeps the destructor from
        // unlinking anything.
        m_tempPath.clear();
    }
    return true;
}

void OutputFile::Abandon() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
    m_used = 0;
}
