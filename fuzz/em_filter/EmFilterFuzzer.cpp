// The EM filter image and its edits: a fuzzed image loaded from the firmware folder, a switch layout that is
// the fixture's or one drawn from the input, and a run of edits. Beyond not crashing (ASan sees every write,
// the image lives in a buffer of its size): an edit that succeeds sets exactly its switches (value 1 or 0 in
// the layout's width) and nothing else; an edit that fails leaves the image as it was; the checksum update
// is idempotent; and a saved image restores exactly.
#include <fuzzer/FuzzedDataProvider.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/FuzzSupport.h"
#include "libmdmonitor/core/EMFilterManager.h"
#include "libmdmonitor/decoder/FrameDecoder.h"

using namespace libmdmonitor;

namespace {

const std::string kLayout = MDMI_SOURCE_DIR "/tests/fixtures/layout/mdm_layout_desc_kvn_nr16.dat";
std::string g_image;  // where the loader finds the image
FrameDecoder* g_fixture = nullptr;

struct Switches {
    bool present = false;
    uint64_t offset = 0, width = 0, count = 0;
};

Switches Layout(FrameDecoder& d, unsigned int sim) {
    Switches s;
    s.present = d.MDInfo_GetEMFilterOffset(sim, s.offset) == 0 && d.MDInfo_GetEMFilterFeildLength(s.width) == 0 &&
                d.MDInfo_GetEMFilterTotalEMNumber(s.count) == 0;
    return s;
}

// The image with switch i of the array set to value; false when it does not lie inside.
bool WithSwitch(std::vector<uint8_t>& image, const Switches& s, uint64_t i, uint64_t value) {
    if (i >= s.count) return false;
    if (s.width == 0) return s.offset <= image.size();  // a switch of no bytes
    const uint64_t at = s.offset + i * s.width;
    if (s.offset > image.size() || s.width > image.size() || i > image.size() / (s.width == 0 ? 1 : s.width) ||
        at > image.size() || s.width > image.size() - at) return false;
    for (uint64_t b = 0; b < s.width; ++b) image[at + b] = b < 8 ? static_cast<uint8_t>(value >> (8 * b)) : 0;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLogs(6);
    char root[] = "/tmp/mdmi-fuzz-emfilter-XXXXXX";
    FUZZ_CHECK(mkdtemp(root) != nullptr, "mkdtemp");
    setenv("MDMI_SYSROOT", root, 1);
    const std::string folder = std::string(root) + "/vendor/etc/firmware";
    mkdir((std::string(root) + "/vendor").c_str(), 0700);
    mkdir((std::string(root) + "/vendor/etc").c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    g_image = folder + "/em_filter_fuzz.bin";
    g_fixture = new FrameDecoder(kLayout.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    std::unique_ptr<FrameDecoder> own;
    FrameDecoder* decoder = g_fixture;
    if (in.ConsumeBool()) {
        // A switch layout of its own: width, count and the four offsets from the input.
        std::string text = "#EM_FILTER_INFO\nEM_UPDATE_INFO_STATUS_SIZE," +
                           std::to_string(in.ConsumeIntegralInRange<uint64_t>(0, 9)) +
                           "\nEM_UPDATE_INFO_REQ_ARRAY_NUM," + std::to_string(in.ConsumeIntegral<uint16_t>()) + "\n";
        for (int s = 1; s <= 4; ++s)
            if (in.ConsumeBool())
                text += "EM_UPDATE_INFO_REQ_OFFSET_" + std::to_string(s) + "," +
                        std::to_string(in.ConsumeBool() ? in.ConsumeIntegral<uint16_t>() : in.ConsumeIntegral<uint64_t>()) +
                        "\n";
        fuzz::MemoryFile layout(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        own = std::make_unique<FrameDecoder>(layout.path().c_str());
        decoder = own.get();
    }
    std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 4096));
    std::FILE* f = std::fopen(g_image.c_str(), "wb");
    FUZZ_CHECK(f != nullptr, "image file");
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    EMFilterManager manager;
    const int loaded = manager.LoadDefaultModemEMFilterBinFile();
    if (loaded != 0) {
        FUZZ_CHECK(!manager.IsLoaded(), "a failed load left an image");
        FUZZ_CHECK(!manager.Filter_EnableEM(decoder, 0, 0), "an edit without an image");
        return 0;
    }
    FUZZ_CHECK(manager.GetBufferSize() == bytes.size(), "image of %zu bytes from a file of %zu",
               manager.GetBufferSize(), bytes.size());
    const std::vector<uint8_t> first = manager.SaveImage();
    FUZZ_CHECK(first == bytes, "the image is not the file");

    for (int step = 0; step < 16 && in.remaining_bytes() > 0; ++step) {
        const unsigned int sim = in.ConsumeIntegralInRange<unsigned int>(0, 4);
        const Switches layout = sim < 4 ? Layout(*decoder, sim) : Switches{};
        const std::vector<uint8_t> before = manager.SaveImage();
        std::vector<uint8_t> want = before;
        bool ok = false;
        switch (in.ConsumeIntegralInRange<int>(0, 4)) {
            case 0:
            case 1: {
                const bool enable = in.ConsumeBool();
                const unsigned long index = in.ConsumeBool() ? in.ConsumeIntegralInRange<unsigned long>(0, 600)
                                                             : in.ConsumeIntegral<unsigned long>();
                ok = enable ? manager.Filter_EnableEM(decoder, sim, index)
                            : manager.Filter_DisableEM(decoder, sim, index);
                if (ok && layout.present)
                    FUZZ_CHECK(WithSwitch(want, layout, index, enable ? 1 : 0),
                               "switch %lu of SIM %u set outside the image", index, sim);
                break;
            }
            case 2:
            case 3: {
                const bool enable = in.ConsumeBool();
                ok = enable ? manager.Filter_EnableAllEM(decoder, sim) : manager.Filter_DisableAllEM(decoder, sim);
                if (ok && layout.present)
                    for (uint64_t i = 0; i < layout.count; ++i)
                        FUZZ_CHECK(WithSwitch(want, layout, i, enable ? 1 : 0), "switch %llu of SIM %u",
                                   static_cast<unsigned long long>(i), sim);
                break;
            }
            default: {
                FUZZ_CHECK(manager.Filter_UpdateDHLDataCheckSum(), "checksum update");
                const std::vector<uint8_t> once = manager.SaveImage();
                FUZZ_CHECK(manager.Filter_UpdateDHLDataCheckSum(), "checksum update");
                FUZZ_CHECK(manager.SaveImage() == once, "the checksum update is not idempotent");
                FUZZ_CHECK(once.size() == before.size(), "the checksum update changed the size");
                continue;
            }
        }
        FUZZ_CHECK(manager.SaveImage() == want, "edit %d (ok %d) of SIM %u changed other bytes or not its own",
                   step, ok, sim);
    }
    manager.RestoreImage(first);
    FUZZ_CHECK(manager.SaveImage() == first, "the saved image does not restore");
    return 0;
}
