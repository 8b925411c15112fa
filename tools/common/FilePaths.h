// The files the tools are given: one check for every file they read (a folder gets the same words whatever
// it was meant to be), and the identity of a file under any of its names.
#pragma once

#include <sys/types.h>

#include <string>

// A file by its device and inode; invalid when it does not exist.
struct FileIdentity {
    bool valid = false;
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity& o) const { return valid && o.valid && device == o.device && inode == o.inode; }
};

FileIdentity IdentityOf(const std::string& path);
FileIdentity IdentityOfFd(int fd);

// True when path opens for reading and is not a folder; otherwise false with "PATH: is a directory, not a
// file" or "PATH: cannot open the WHAT: REASON".
bool CheckReadableFile(const std::string& path, const char* what, std::string& error);
