// A file the tools write. A regular file (or a new one) is made beside its target under a temporary name and
// put in place only when complete, so that a failed or interrupted write leaves whatever was at the target
// and nothing else; a target that is not a regular file (a FIFO, a device, a terminal) is written in place
// and never removed. A target that is one of the inputs of the run is refused before anything is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Writes all n bytes to fd, going on after short writes and interruptions; false with errno set.
bool WriteAll(int fd, const void* bytes, size_t n);

// An input the output may not be: its path and what it is ("the capture description").
using NamedInput = std::pair<std::string, std::string>;

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool Open(const std::string& path, const std::vector<NamedInput>& inputs = {});
    // Buffered; false once a write has failed.
    bool Write(const void* bytes, size_t n);
    // Flushes, closes and puts the file in place; false with error() when the data did not get there.
    bool Commit();
    // Drops an unfinished file: the temporary one goes, a target written in place stays.
    void Abandon();

    const std::string& error() const { return m_error; }
    bool isOpen() const { return m_fd >= 0; }

private:
    bool Flush();
    bool Fail(const std::string& what);

    int m_fd = -1;
    std::string m_path;       // the target, as named
    std::string m_finalPath;  // where the temporary file goes when complete ("" when written in place)
    std::string m_tempPath;
    std::unique_ptr<uint8_t[]> m_buffer;
    size_t m_used = 0;
    std::string m_error;
};
