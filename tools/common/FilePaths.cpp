/*
 * Looks files up through stat, which follows symbolic links, so two names are the same file when
 * device and inode agree; a failed lookup gives an identity that equals nothing, not even another
 * failed one. The readability check looks at the kind of file first and opens only what is not a
 * folder, pipe or socket.
 */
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
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        error = path + ": cannot open the " + what + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error = path + ": is a directory, not a file";
        return false;
    }
    // A FIFO is not opened to be looked at: a writer waiting for a reader would take the look for its reader.
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
        if (access(path.c_str(), R_OK) == 0) return true;
        error = path + ": cannot open the " + what + ": " + std::strerror(errno);
        return false;
    }
    // Opening lets the system itself give the verdict; O_NONBLOCK keeps a device that would wait
    // from holding up the check.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = path + ": cannot open the " + what + ": " + std::strerror(errno);
        return false;
    }
    close(fd);
    return true;
}
