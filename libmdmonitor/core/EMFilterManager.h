// The modem's EM filter image: loaded once from the firmware folder, edited per SIM and per EM switch, its
// frame checksums recomputed after each edit, and sent whole to the modem by the monitor core. Every edit
// stays inside the loaded image; an edit that would reach past it, or that comes without an image, fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "mdmi_platform/export.h"

namespace libmdmonitor {

class FrameDecoder;

class MDMI_EXPORT EMFilterManager {
public:
    // Sync value that opens each checksummed frame of the image (bytes AC DB CF E5).
    static constexpr uint32_t kFrameSync = 0xE5CFDBACu;
    static constexpr size_t kPathBufferSize = 4096;
    // Largest image taken: modem images are a few kilobytes; the bound keeps a wrong file from taking memory.
    static constexpr size_t kMaxImageSize = 16u << 20;

    EMFilterManager();
    virtual ~EMFilterManager();
    EMFilterManager(const EMFilterManager&) = delete;
    EMFilterManager& operator=(const EMFilterManager&) = delete;

    // 0 when loaded, 3 for a short read, else the error number of the failed step (EISDIR or EINVAL for
    // something other than a regular file, EFBIG past kMaxImageSize, ENOMEM when it cannot be held).
    int LoadDefaultModemEMFilterBinFile();
    // First "em_filter*.bin" regular file of folder (null: "/data/vendor/md_mon/"), written as "folder/name".
    static bool SearchModemEMFilterBinFile(const char* folder, char* pathBuffer, size_t pathBufferSize);

    bool Filter_DisableAllEM(FrameDecoder* decoder, unsigned int simIdx);
    bool Filter_EnableAllEM(FrameDecoder* decoder, unsigned int simIdx);
    bool Filter_EnableEM(FrameDecoder* decoder, unsigned int simIdx, unsigned long emIdx);
    bool Filter_DisableEM(FrameDecoder* decoder, unsigned int simIdx, unsigned long emIdx);
    bool Filter_UpdateDHLDataCheckSum();
    // Writes the image to "/sdcard/Download/qelby_em_filter_<n>.bin", n counting up per process.
    void DumpEMFilterBufferToFile();

    // The image as it is, and putting it back: an edit of several steps is undone when one step fails.
    std::vector<uint8_t> SaveImage() const;
    void RestoreImage(const std::vector<uint8_t>& saved);

    bool IsLoaded() const { return m_loaded; }
    const uint8_t* GetBuffer() const { return m_emFilterBuffer.get(); }
    size_t GetBufferSize() const { return m_emFilterBufferSize; }

private:
    // The SIM's switch array as the layout describes it; false (with the message) when it is unusable.
    struct SwitchArray {
        bool present;       // the layout has an offset for this SIM
        uint64_t offset;
        uint64_t width;
        uint64_t count;
    };
    bool ReadSwitchLayout(const char* op, FrameDecoder* decoder, unsigned int simIdx, bool countFirst,
                          SwitchArray& out) const;
    // True when [offset, offset + length) lies inside the image; logs the refusal otherwise.
    bool CheckInsideImage(const char* op, uint64_t offset, uint64_t length) const;
    bool SetOneSwitch(const char* op, FrameDecoder* decoder, unsigned int simIdx, unsigned long emIdx,
                      uint64_t value);
    void WriteSwitch(uint64_t at, uint64_t width, uint64_t value);

    bool m_loaded = false;
    std::unique_ptr<uint8_t[]> m_emFilterBuffer;
    size_t m_emFilterBufferSize = 0;
};

}  // namespace libmdmonitor
