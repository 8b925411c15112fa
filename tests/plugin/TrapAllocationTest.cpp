// Heap allocations of one translation with its trap message, counted by a replaced operator new (the C++
// heap; asn1c's encoder allocates, when it does, with malloc and is not counted): at most one per trap
// message, the KpiObj's own buffer when it has none yet, and none once it has.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "framework/include/IcdFrame.h"
#include "support/PluginHarness.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

__attribute__((noinline)) void* Take(std::size_t n) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n != 0 ? n : 1);
}
__attribute__((noinline)) void Give(void* p) { std::free(p); }
}  // namespace

void* operator new(std::size_t n) {
    if (void* p = Take(n)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { Give(p); }
void operator delete(void* p, std::size_t) noexcept { Give(p); }

namespace {

// Allocations of one translateKpi into obj that made a trap message.
long Allocations(KpiObj& obj, const std::vector<uint8_t>& frame) {
    const auto& plugin = mdmi_test::PluginHarness::Get().plugin();
    g_allocations = 0;
    g_counting = true;
    const int result = plugin.translateKpi(56, 0, 0, 0, KPI_SOURCE_ICD, obj, frame.size(), frame.data(), nullptr);
    g_counting = false;
    EXPECT_EQ(result, 1);
    return g_allocations.load();
}

}  // namespace

TEST(TrapAllocation, AtMostOnePerTrapMessageAndNoneIntoAKpiObjThatHasItsBuffer) {
    std::vector<uint8_t> body(32, 0);
    body[2] = 3;  // the band indicator of a serving cell record
    const std::vector<uint8_t> frame = MakeIcdFrame(true, 0, 1, 0x7100, 0, 1000, body);
    KpiObj warm;
    Allocations(warm, frame);  // first use: the encoder's own buffer
    // The count reaches the plug-in's code: a fresh KpiObj's buffer is counted.
    KpiObj first;
    EXPECT_EQ(Allocations(first, frame), 1);
    for (int i = 0; i < 3; ++i) {
        KpiObj fresh;
        EXPECT_LE(Allocations(fresh, frame), 1) << "a fresh KpiObj";
        EXPECT_EQ(Allocations(warm, frame), 0) << "a KpiObj holding a message already";
    }
}
