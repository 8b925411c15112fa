/*
 * Loads an EM filter image from the device into one heap buffer and turns the switches inside it
 * on or off in place. The constructor does the loading; each filter call then asks the
 * FrameDecoder where the switch array of a SIM lies, how wide a switch is and how many there are,
 * checks the range against the image, and writes. Switch writes leave the checksum bytes of the
 * frames in the image as they were, so Filter_UpdateDHLDataCheckSum belongs after the last edit.
 * All calls work on the same buffer without a lock here, so calls that change it must not overlap.
 */
#include "libmdmonitor/core/EMFilterManager.h"

#include <dirent.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "base/RecordReader.h"
#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/core/MonitorVocabulary.h"
#include "libmdmonitor/decoder/FrameDecoder.h"
#include "mdmi_platform/device_path.h"

namespace libmdmonitor {

namespace {

constexpr const char* kSingleBinFolder = "/data/vendor/md_mon/";
constexpr const char* kFirmwareFolder = "/vendor/etc/firmware";
constexpr const char* kDumpPathFormat = "/sdcard/Download/qelby_em_filter_%d.bin";

// Shared by all managers in the process, so their dumps get different numbers. It starts at 0
// again with each process, and a dump then replaces an older file of the same name.
std::atomic<int> g_dumpCounter{0};

// WriteSwitch shifts a 64-bit value by 8 bits per byte, so a width above 8 would shift too far;
// this test keeps such widths out.
bool IsSupportedWidth(uint64_t width) { return width == 1 || width == 2 || width == 4 || width == 8; }

size_t PointerValue(const void* p) { return static_cast<size_t>(reinterpret_cast<uintptr_t>(p)); }

bool HasEMFilterFileName(const char* name) {
    if (std::strncmp(name, "em_filter", 9) != 0) return false;
    const char* dot = std::strrchr(name, '.');
    return dot != nullptr && std::strcmp(dot, ".bin") == 0;
}

}  // namespace

// The result of the load is dropped, so construction succeeds without an image. Later writes then
// fail in CheckInsideImage, while SaveImage gives an empty vector.
EMFilterManager::EMFilterManager() { LoadDefaultModemEMFilterBinFile(); }

EMFilterManager::~EMFilterManager() = default;

// Returns 0 on success, an errno value when finding, opening, measuring or allocating fails, and 3
// when fewer bytes are read than the file's size.
int EMFilterManager::LoadDefaultModemEMFilterBinFile() {
    // Stays an empty string when the search finds nothing. The open below then fails, and its
    // errno becomes the result.
    char path[kPathBufferSize] = {};
    if (checkSysPropEq("ro.vendor.korvane_single_bin_modem_support", "1", "0")) {
        const std::string folder = mdmi_platform::DevicePath(kSingleBinFolder);
        if (!SearchModemEMFilterBinFile(folder.c_str(), path, sizeof path))
            MDM_LOGE("Failed to find em filter bin file in folder [%s].", folder.c_str());
    } else {
        const std::string folder = mdmi_platform::DevicePath(kFirmwareFolder);
        if (!SearchModemEMFilterBinFile(folder.c_str(), path, sizeof path))
            MDM_LOGE("Failed to find em filter file in folder [%s].", folder.c_str());
    }
    MDM_LOGD("EM Filter bin file [%s] was found!", path);

    FILE* fp = std::fopen(path, "rb");
    if (fp == nullptr) {
        // Saved at once, since the logging call may itself change errno.
        const int err = errno;
        MDM_LOGE("Failed to open filter file [%s]. errno = [%d] (%s)", path, err, std::strerror(err));
        return err;
    }
    int result = 0;
    long fileSize = -1;
    struct stat status = {};
    // A folder opens too, and its end lies at 2^63 - 1: only a regular file is an image.
    if (fstat(fileno(fp), &status) != 0 || !S_ISREG(status.st_mode)) {
        result = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        MDM_LOGE("Failed to load filter file [%s]: not a regular file.", path);
    } else if (std::fseek(fp, 0, SEEK_END) != 0) {
        result = errno;
        MDM_LOGE("Failed to SEEK_END. errno = [%d] (%s)", result, std::strerror(result));
    } else if ((fileSize = std::ftell(fp)) < 0) {
        result = errno;
        MDM_LOGE("Failed to ftell. errno = [%d] (%s)", result, std::strerror(result));
    } else if (std::fseek(fp, 0, SEEK_SET) != 0) {
        result = errno;
        MDM_LOGE("Failed to SEEK_SET. errno = [%d] (%s)", result, std::strerror(result));
    }
    // The cast is sound because result is 0 only when ftell gave a size that is not negative.
    if (result == 0 && static_cast<unsigned long>(fileSize) > kMaxImageSize) {
        MDM_LOGE("EM filter file [%s] size [%zu] is larger than [%zu] bytes.", path, static_cast<size_t>(fileSize),
                 kMaxImageSize);
        result = EFBIG;
    }
    if (result == 0) {
        const size_t size = static_cast<size_t>(fileSize);
        if (m_emFilterBuffer && m_emFilterBufferSize < size) {
            MDM_LOGD("Re-allocate buffer memory.  original buffer size [%zu] is smaller than em_filter.bin "
                     "size [%zu].",
                     m_emFilterBufferSize, size);
            m_emFilterBuffer.reset();
        }
        if (!m_emFilterBuffer) {
            // An empty file still gets one byte, so a null buffer can only mean that there is no
            // image. Its recorded size is 0, and no switch fits inside it.
            m_emFilterBuffer.reset(new (std::nothrow) uint8_t[size > 0 ? size : 1]());
            m_emFilterBufferSize = m_emFilterBuffer ? size : 0;
        }
        if (!m_emFilterBuffer) {
            MDM_LOGE("Failed to allocate [%zu] bytes for em filter.", size);
            result = ENOMEM;
        } else {
            MDM_LOGD("EM Filter bin file size = %zu. !", size);
            const size_t got = std::fread(m_emFilterBuffer.get(), 1, size, fp);
            if (got == size) {
                m_loaded = true;
            } else {
                MDM_LOGE("Failed to load default em_filter.bin. fread size [%zu] is smaller than total "
                         "em_filter.bin size [%zu].",
                         got, size);
                result = 3;
            }
        }
    }
    if (std::fclose(fp) != 0) MDM_LOGE("fclose(emFilter_fp) error =%d.", errno);
    return result;
}

// Takes the first match in the order readdir delivers, which is not sorted; with several matching
// files the choice depends on the file system. On success pathBuffer holds folder and name joined
// by a slash.
bool EMFilterManager::SearchModemEMFilterBinFile(const char* folder, char* pathBuffer, size_t pathBufferSize) {
    if (pathBuffer == nullptr || pathBufferSize == 0) {
        MDM_LOGE("SearchModemEMFilterBinFile(): Bad parameters. pathBuffer = [%p], pathBufferSize = [%zu]",
                 static_cast<void*>(pathBuffer), pathBufferSize);
        return false;
    }
    std::string defaultFolder;
    // A null folder stands for the single-bin folder. The string is declared outside the block
    // because folder points into it until the function returns.
    if (folder == nullptr) {
        defaultFolder = mdmi_platform::DevicePath(kSingleBinFolder);
        folder = defaultFolder.c_str();
    }
    DIR* dir = opendir(folder);
    if (dir == nullptr) {
        const int err = errno;
        MDM_LOGE("SearchModemEMFilterBinFile(): Failed to opendir [%s]. err = [%s](%d)", folder,
                 std::strerror(err), err);
        return false;
    }
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
        if (!HasEMFilterFileName(entry->d_name)) continue;
        // Only a regular file (or a link to one) can be the image; a folder of that name is passed over.
        const std::string candidate = std::string(folder) + "/" + entry->d_name;
        struct stat status;
        // stat follows links, so a link to a regular file counts, while a dangling link is passed
        // over.
        if (stat(candidate.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
        const int n = std::snprintf(pathBuffer, pathBufferSize, "%s/%s", folder, entry->d_name);
        if (n < 0) MDM_LOGE("pathBuffer  snprintf,error=%d.", n);
        found = true;
        break;
    }
    closedir(dir);
    return found;
}

// Gives a copy, so later edits of the image do not reach it; RestoreImage can put it back.
std::vector<uint8_t> EMFilterManager::SaveImage() const {
    if (!m_emFilterBuffer) return {};
    return std::vector<uint8_t>(m_emFilterBuffer.get(), m_emFilterBuffer.get() + m_emFilterBufferSize);
}

// Copies only when the sizes match exactly. Otherwise the image stays as it is, and the caller
// gets no sign of it.
void EMFilterManager::RestoreImage(const std::vector<uint8_t>& saved) {
    // An empty image has nothing to put back (and an empty vector may hold no buffer at all).
    if (m_emFilterBuffer && saved.size() == m_emFilterBufferSize && !saved.empty())
        std::memcpy(m_emFilterBuffer.get(), saved.data(), saved.size());
}

// Every switch write passes through here first. It also refuses when no image is loaded, so
// callers need no null check of their own.
bool EMFilterManager::CheckInsideImage(const char* op, uint64_t offset, uint64_t length) const {
    if (!m_emFilterBuffer) {
        MDM_LOGE("%s(): No em filter image is loaded.", op);
        return false;
    }
    // Comparing with the space left avoids a sum that could wrap. In a 100-byte image, offset 10
    // with length 2^64 - 1 would add up to 9, but the length is held against 90 and refused.
    if (offset > m_emFilterBufferSize || length > m_emFilterBufferSize - offset) {
        MDM_LOGE("%s(): Write at [%lu] size [%lu] reaches past the em filter image size [%zu].", op,
                 static_cast<unsigned long>(offset), static_cast<unsigned long>(length), m_emFilterBufferSize);
        return false;
    }
    return true;
}

// Stores the low byte first: value 1 at width 4 becomes 01 00 00 00. The range and the width must
// have been checked before, since nothing is tested here.
void EMFilterManager::WriteSwitch(uint64_t at, uint64_t width, uint64_t value) {
    for (uint64_t i = 0; i < width; ++i) m_emFilterBuffer[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Fills out from the layout. False means bad arguments or a missing width or count; a missing
// offset for this SIM is no error and returns true with present false, which callers take as
// nothing to do. With countFirst only the count is read, and the caller must fetch offset and
// width itself.
bool EMFilterManager::ReadSwitchLayout(const char* op, FrameDecoder* decoder, unsigned int simIdx,
                                       bool countFirst, SwitchArray& out) const {
    out = SwitchArray{};
    // SIM indexes run from 0 to 3.
    if (decoder == nullptr || simIdx >= 4) {
        MDM_LOGE("%s(): Bad parameters.  pDecoder= [%zu], simIdx=[%u].", op, PointerValue(decoder), simIdx);
        return false;
    }
    auto readWidth = [&]() {
        if (decoder->MDInfo_GetEMFilterFeildLength(out.width) != 0) {
            MDM_LOGE("%s(): Layout file doesn't have EM_UPDATE_INFO_STATUS_SIZE field.", op);
            return false;
        }
        return true;
    };
    auto readCount = [&]() {
        if (decoder->MDInfo_GetEMFilterTotalEMNumber(out.count) != 0) {
            MDM_LOGE("%s(): Layout file doesn't have EM_UPDATE_INFO_REQ_ARRAY_NUM field.", op);
            return false;
        }
        return true;
    };
    if (countFirst) return readCount();  // the caller checks its index, then asks for the rest
    out.present = decoder->MDInfo_GetEMFilterOffset(simIdx, out.offset) == 0;
    if (!out.present) return true;
    return readWidth() && readCount();
}

bool EMFilterManager::Filter_DisableAllEM(FrameDecoder* decoder, unsigned int simIdx) {
    static const char* const op = "Filter_DisableAllEM";
    MDM_LOGD("Filter_DisableAllEM(): Start ...(%d)", m_loaded ? 1 : 0);
    SwitchArray a;
    if (!ReadSwitchLayout(op, decoder, simIdx, false, a)) return false;
    if (!a.present) return true;
    uint64_t bytes = 0;
    // A product too large for 64 bits becomes the largest value, which the range check then
    // refuses, instead of a small wrapped number that would pass.
    if (__builtin_mul_overflow(a.width, a.count, &bytes)) bytes = UINT64_MAX;
    if (!CheckInsideImage(op, a.offset, bytes)) return false;
    // Zero bytes mean off at any width, so this call needs no check of the width, unlike the one
    // that enables. With width 4 and 100 switches it clears 400 bytes.
    std::memset(m_emFilterBuffer.get() + a.offset, 0, bytes);
    MDM_LOGD("Filter_DisableAllEM(): Set sfpos(%lu) size (%lu) zero.", static_cast<unsigned long>(a.offset),
             static_cast<unsigned long>(bytes));
    return true;
}

bool EMFilterManager::Filter_EnableAllEM(FrameDecoder* decoder, unsigned int simIdx) {
    static const char* const op = "Filter_EnableAllEM";
    SwitchArray a;
    if (!ReadSwitchLayout(op, decoder, simIdx, false, a)) return false;
    // With no array or no switches this succeeds before the width or the image is looked at.
    if (!a.present || a.count == 0) return true;
    if (!IsSupportedWidth(a.width)) {
        MDM_LOGE("Filter_EnableAllEM(): Un-supported EMFieldLen(%lu).", static_cast<unsigned long>(a.width));
        return false;
    }
    uint64_t bytes = 0;
    if (__builtin_mul_overflow(a.width, a.count, &bytes)) bytes = UINT64_MAX;
    if (!CheckInsideImage(op, a.offset, bytes)) return false;
    // The range check above covers the whole array, so the single writes need none. Either all
    // switches are written or none.
    for (uint64_t i = 0; i < a.count; ++i) WriteSwitch(a.offset + i * a.width, a.width, 1);
    return true;
}

bool EMFilterManager::SetOneSwitch(const char* op, FrameDecoder* decoder, unsigned int simIdx,
                                   unsigned long emIdx, uint64_t value) {
    SwitchArray a;
    // The count comes first so that an index out of range fails even when the layout has no offset
    // for this SIM.
    if (!ReadSwitchLayout(op, decoder, simIdx, true, a)) return false;
    if (emIdx >= a.count) {
        MDM_LOGE("%s(): Bad parameters.  emIdx= [%lu], totalEMNum=[%lu].", op, emIdx,
                 static_cast<unsigned long>(a.count));
        return false;
    }
    // As in the calls for all switches, a SIM without an array counts as success and nothing is
    // written.
    if (decoder->MDInfo_GetEMFilterOffset(simIdx, a.offset) != 0) return true;
    if (decoder->MDInfo_GetEMFilterFeildLength(a.width) != 0) {
        MDM_LOGE("%s(): Layout file doesn't have EM_UPDATE_INFO_STATUS_SIZE field.", op);
        return false;
    }
    if (value != 0) MDM_LOGD("%s(): Write . emIdx=[%lu]. simIdx=[%u].", op, emIdx, simIdx);
    if (!IsSupportedWidth(a.width)) {
        MDM_LOGE("%s(): Un-supported EMFieldLen(%lu).", op, static_cast<unsigned long>(a.width));
        return false;
    }
    // emIdx < count and width <= 8: the product cannot overflow; the sum is checked.
    const uint64_t at = a.offset + emIdx * a.width;
    // A sum that wrapped is smaller than the offset it started from. Otherwise the whole switch
    // must fit: offset 256, width 2 and index 5 give 266, so the image needs at least 268 bytes.
    if (at < a.offset || !CheckInsideImage(op, at, a.width)) return false;
    WriteSwitch(at, a.width, value);
    return true;
}

bool EMFilterManager::Filter_EnableEM(FrameDecoder* decoder, unsigned int simIdx, unsigned long emIdx) {
    return SetOneSwitch("Filter_EnableEM", decoder, simIdx, emIdx, 1);
}

bool EMFilterManager::Filter_DisableEM(FrameDecoder* decoder, unsigned int simIdx, unsigned long emIdx) {
    return SetOneSwitch("Filter_DisableEM", decoder, simIdx, emIdx, 0);
}

// Walks the image for sync words and rewrites one checksum byte per frame, the sum of the payload
// bytes modulo 256. Without an image, or with 8 bytes or fewer, there is nothing to do and it
// still returns true.
bool EMFilterManager::Filter_UpdateDHLDataCheckSum() {
    uint8_t* const image = m_emFilterBuffer.get();
    const size_t size = image ? m_emFilterBufferSize : 0;
    if (size <= 8) return true;
    RecordReader frames(image, size);
    size_t p = 0;
    // Stopping 8 bytes before the end keeps the sync word and the length at p + 6 inside the
    // image; the early return above keeps size - 8 from wrapping.
    while (p < size - 8) {
        const uint32_t word = frames.u32(p);
        if (word != kFrameSync) {
            // Frames need not follow each other directly, so the search moves on a single byte at
            // a time until it meets the next sync word.
            ++p;
            continue;
        }
        const size_t payloadLen = frames.u16(p + 6);
        // A frame whose checksum byte would lie past the image ends the scan: nothing outside is touched.
        if (p + 14 + payloadLen >= size) break;
        uint8_t sum = 0;
        for (size_t i = 0; i < payloadLen; ++i) sum = static_cast<uint8_t>(sum + image[p + 8 + i]);
        // With p = 0 and a payload of 10 bytes, bytes 8 to 17 are summed, the result goes to byte
        // 24, and the scan goes on at 26.
        image[p + 14 + payloadLen] = sum;
        p += 16 + payloadLen;
    }
    return true;
}

void EMFilterManager::DumpEMFilterBufferToFile() {
    if (!m_emFilterBuffer) return;
    char devicePath[128];
    const int n = std::snprintf(devicePath, sizeof devicePath, kDumpPathFormat, g_dumpCounter.load());
    if (n < 0) MDM_LOGE("DumpEMFilterBufferToFile  snprintf,error=%d.", n);
    const std::string path = mdmi_platform::DevicePath(devicePath);
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (fp == nullptr) {
        MDM_LOGE("DumpEMFilterBufferToFile(): File open failed. fpath = (%s).", path.c_str());
        return;
    }
    // Counted only once the file is open, so a failed open leaves the number for the next try.
    ++g_dumpCounter;
    if (std::fwrite(m_emFilterBuffer.get(), 1, m_emFilterBufferSize, fp) < m_emFilterBufferSize)
        MDM_LOGE("fwrite(m_emFilterBuffer,1,m_emFilterBufferSize,fptr) < 0 err=%d.", errno);
    if (std::fclose(fp) != 0) MDM_LOGE("fclose(fptr) error=%d.", errno);
}

}  // namespace libmdmonitor
