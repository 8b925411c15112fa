// RLC and PDCP per-bearer statistics: one list element per entry of the record, each member a counter at
// its entry offset (records of version 1; a null body or no entries clears the result flag).
#include "PdcpDlStats.h"
#include "PdcpUlStats.h"
#include "RlcDlStats.h"
#include "RlcUlStats.h"
#include "translators/common/EntryRows.h"
#include "translators/common/TranslatorForm.h"

namespace {

using namespace mdmi::form;

using RlcDlEntry = Tput_RlcDlStatsEntry_t;
using RlcUlEntry = Tput_RlcUlStatsEntry_t;
using PdcpDlEntry = Tput_PdcpDlStatsEntry_t;
using PdcpUlEntry = Tput_PdcpUlStatsEntry_t;

// RLC downlink record 0x7088: count in w[8-31]; entries of 216 bytes from offset 8.
constexpr size_t kRlcDlFirst = 8, kRlcDlEntrySize = 216;
constexpr Row<RlcDlEntry> kRlcDlEntry[] = {
    {&RlcDlEntry::stat1, U8(0)},     {&RlcDlEntry::stat2, U8(1)},
    {&RlcDlEntry::stat3, U32(12)},   {&RlcDlEntry::stat4, U32(16)},   {&RlcDlEntry::stat5, U32(20)},
    {&RlcDlEntry::stat6, U32(24)},   {&RlcDlEntry::stat7, U32(28)},
    {&RlcDlEntry::stat8, U32(40)},   {&RlcDlEntry::stat9, U32(44)},   {&RlcDlEntry::stat10, U32(48)},
    {&RlcDlEntry::stat11, U32(52)},  {&RlcDlEntry::stat12, U32(56)},  {&RlcDlEntry::stat13, U32(60)},
    {&RlcDlEntry::stat14, U32(64)},  {&RlcDlEntry::stat15, U32(68)},  {&RlcDlEntry::stat16, U32(72)},
    {&RlcDlEntry::stat17, U32(76)},  {&RlcDlEntry::stat18, U32(80)},  {&RlcDlEntry::stat19, U32(84)},
    {&RlcDlEntry::stat20, U32(88)},  {&RlcDlEntry::stat21, U32(92)},  {&RlcDlEntry::stat22, U32(96)},
    {&RlcDlEntry::stat23, U32(100)}, {&RlcDlEntry::stat24, U32(104)}, {&RlcDlEntry::stat25, U32(108)},
    {&RlcDlEntry::stat26, U32(112)}, {&RlcDlEntry::stat27, U32(116)}, {&RlcDlEntry::stat28, U32(120)},
    {&RlcDlEntry::stat29, U32(124)}, {&RlcDlEntry::stat30, U32(128)},
    {&RlcDlEntry::stat31, U32(140)}, {&RlcDlEntry::stat32, U32(144)}, {&RlcDlEntry::stat33, U32(148)},
    {&RlcDlEntry::stat34, U32(152)}, {&RlcDlEntry::stat35, U32(156)}, {&RlcDlEntry::stat36, U32(160)},
    {&RlcDlEntry::stat37, U32(164)}, {&RlcDlEntry::stat38, U32(168)}, {&RlcDlEntry::stat39, U32(172)},
    {&RlcDlEntry::stat40, U32(176)}, {&RlcDlEntry::stat41, U32(180)}, {&RlcDlEntry::stat42, U32(184)},
    {&RlcDlEntry::stat43, U32(188)}, {&RlcDlEntry::stat44, U32(192)}, {&RlcDlEntry::stat45, U32(196)},
    {&RlcDlEntry::stat46, U32(200)}, {&RlcDlEntry::stat47, U32(204)}, {&RlcDlEntry::stat48, U32(208)},
    {&RlcDlEntry::stat49, U32(212)},
};

// RLC uplink record 0x708A: count the u32 at 4; entries of 124 bytes from offset 12.
constexpr size_t kRlcUlFirst = 12, kRlcUlEntrySize = 124;
constexpr Row<RlcUlEntry> kRlcUlEntry[] = {
    {&RlcUlEntry::stat1, U8(0)},     {&RlcUlEntry::stat2, U8(1)},     {&RlcUlEntry::stat3, U8(5)},
    {&RlcUlEntry::stat4, U32(12)},   {&RlcUlEntry::stat5, U32(16)},   {&RlcUlEntry::stat6, U32(20)},
    {&RlcUlEntry::stat7, U32(24)},   {&RlcUlEntry::stat8, U32(28)},   {&RlcUlEntry::stat9, U32(32)},
    {&RlcUlEntry::stat10, U32(36)},  {&RlcUlEntry::stat11, U32(40)},  {&RlcUlEntry::stat12, U32(44)},
    {&RlcUlEntry::stat13, U32(48)},  {&RlcUlEntry::stat14, U32(52)},  {&RlcUlEntry::stat15, U32(56)},
    {&RlcUlEntry::stat16, U32(60)},  {&RlcUlEntry::stat17, U32(64)},  {&RlcUlEntry::stat18, U32(68)},
    {&RlcUlEntry::stat19, U32(72)},  {&RlcUlEntry::stat20, U32(76)},  {&RlcUlEntry::stat21, U32(80)},
    {&RlcUlEntry::stat22, U32(84)},  {&RlcUlEntry::stat23, U32(88)},  {&RlcUlEntry::stat24, U32(92)},
    {&RlcUlEntry::stat25, U32(96)},  {&RlcUlEntry::stat26, U32(100)}, {&RlcUlEntry::stat27, U32(104)},
    {&RlcUlEntry::stat28, U32(108)}, {&RlcUlEntry::stat29, U32(112)}, {&RlcUlEntry::stat30, U32(116)},
    {&RlcUlEntry::stat31, U32(120)},
};

// PDCP records 0x708D and 0x708E: count the u32 at 4; entries from offset 8.
constexpr size_t kPdcpFirst = 8, kPdcpDlEntrySize = 136, kPdcpUlEntrySize = 92;

// Members 1 to 17 are the counters at 0 to 64 in order (the one at 68 is not reported). Member 11 is the
// counter at 40: a reading of offset 4 again would report member 2 twice and lose that counter.
constexpr Row<PdcpDlEntry> kPdcpDlEntry[] = {
    {&PdcpDlEntry::stat1, U32(0)},    {&PdcpDlEntry::stat2, U32(4)},    {&PdcpDlEntry::stat3, U32(8)},
    {&PdcpDlEntry::stat4, U32(12)},   {&PdcpDlEntry::stat5, U32(16)},   {&PdcpDlEntry::stat6, U32(20)},
    {&PdcpDlEntry::stat7, U32(24)},   {&PdcpDlEntry::stat8, U32(28)},   {&PdcpDlEntry::stat9, U32(32)},
    {&PdcpDlEntry::stat10, U32(36)},  {&PdcpDlEntry::stat11, U32(40)},
    {&PdcpDlEntry::stat12, U32(44)},  {&PdcpDlEntry::stat13, U32(48)},  {&PdcpDlEntry::stat14, U32(52)},
    {&PdcpDlEntry::stat15, U32(56)},  {&PdcpDlEntry::stat16, U32(60)},  {&PdcpDlEntry::stat17, U32(64)},
    {&PdcpDlEntry::stat18, U32(72)},  {&PdcpDlEntry::stat19, U32(76)},  {&PdcpDlEntry::stat20, U32(80)},
    {&PdcpDlEntry::stat21, U32(84)},  {&PdcpDlEntry::stat22, U32(88)},  {&PdcpDlEntry::stat23, U32(92)},
    {&PdcpDlEntry::stat24, U32(96)},  {&PdcpDlEntry::stat25, U32(100)}, {&PdcpDlEntry::stat26, U32(104)},
    {&PdcpDlEntry::stat27, U32(108)}, {&PdcpDlEntry::stat28, U32(112)}, {&PdcpDlEntry::stat29, U32(116)},
    {&PdcpDlEntry::stat30, U32(120)}, {&PdcpDlEntry::stat31, U32(124)},
};

// The uplink members take the counters out of entry order: member 11 is the one at 80.
constexpr Row<PdcpUlEntry> kPdcpUlEntry[] = {
    {&PdcpUlEntry::stat1, U32(0)},   {&PdcpUlEntry::stat2, U32(4)},   {&PdcpUlEntry::stat3, U32(8)},
    {&PdcpUlEntry::stat4, U32(12)},  {&PdcpUlEntry::stat5, U32(16)},  {&PdcpUlEntry::stat6, U32(20)},
    {&PdcpUlEntry::stat7, U32(24)},
    {&PdcpUlEntry::stat8, U32(32)},  {&PdcpUlEntry::stat9, U32(36)},  {&PdcpUlEntry::stat10, U32(40)},
    {&PdcpUlEntry::stat11, U32(80)},
    {&PdcpUlEntry::stat12, U32(48)}, {&PdcpUlEntry::stat13, U32(52)}, {&PdcpUlEntry::stat14, U32(56)},
    {&PdcpUlEntry::stat15, U32(64)}, {&PdcpUlEntry::stat16, U32(68)}, {&PdcpUlEntry::stat17, U32(72)},
    {&PdcpUlEntry::stat18, U32(76)},
};

// No entries: nothing.
template <typename E, typename List, size_t N>
bool FillStats(Reader& r, List& list, size_t count, size_t first, size_t size, const Row<E> (&rows)[N]) {
    return r.ok() && count != 0 && FillEntryList(r, list, first, size, count, rows);
}

}  // namespace

MDMI_VALUE(rlcDlStats, RlcDlStats_t, Record(0x7088), [](Reader& r, RlcDlStats_t& v) {
    return FillStats(r, v.entries.list, bits(r.u32(0), 8, 31), kRlcDlFirst, kRlcDlEntrySize, kRlcDlEntry);
})

MDMI_VALUE(rlcUlStats, RlcUlStats_t, Record(0x708A), [](Reader& r, RlcUlStats_t& v) {
    return FillStats(r, v.entries.list, r.u32(4), kRlcUlFirst, kRlcUlEntrySize, kRlcUlEntry);
})

MDMI_VALUE(pdcpDlStats, PdcpDlStats_t, Record(0x708D), [](Reader& r, PdcpDlStats_t& v) {
    return FillStats(r, v.list, r.u32(4), kPdcpFirst, kPdcpDlEntrySize, kPdcpDlEntry);
})

MDMI_VALUE(pdcpUlStats, PdcpUlStats_t, Record(0x708E), [](Reader& r, PdcpUlStats_t& v) {
    return FillStats(r, v.list, r.u32(4), kPdcpFirst, kPdcpUlEntrySize, kPdcpUlEntry);
})
