#include "tools/common/FilePaths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>


FileIdentity IdentityOf(const std::string& path) {
    struct stat st {};
    FileIdentity id;
    if (stat(path.c_str(), &st) != 0) return id;
    id.valid = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    return id;
}

FileIdentity IdentityOfFd(int fd) {
    struct stat st {};
    FileIdentity id;
    if (fstat(fd, &st) != 0) return id;
    id.valid = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    return id;
}

bool CheckReadableFile(const std::string& path, const char* what, std::string& error) {
    // Opened without blocking, so that a FIFO nobody writes to yet does not hold the check up.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = path + ": cannot open the " + what + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    const bool folder = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    close(fd);
    if (folder) {
        error = path + ": is a directory, not a file";
        return false;
    }
    return true;
}
