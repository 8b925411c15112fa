// Synchronisation signal results: PSS (record 0x7004) and SSS (record 0x7005), the SSS report listing the
// neighbour cells of the last intra-frequency measurement message.
#include "DlPhy-BarredCell.h"
#include "DlPhy-DetectedCell.h"
#include "DlPhy-PssEntry.h"
#include "DlPhy-SssEntry.h"
#include "PssResult.h"
#include "SssResult.h"
#include "translators/common/EmPath.h"
#include "translators/common/TranslatorForm.h"
#include "translators/downlink_phy/DlPhyLayout.h"

namespace {

using namespace mdmi::form;
using mdmi::AppendNew;
using mdmi::AsnValue;

// "1 frame; 2 subframe; 3 s16 at 4; 4 u16 at 6; 5 w[22-23]"
constexpr Row<DlPhy_PssEntry_t> kPssEntry[] = {
    {&DlPhy_PssEntry_t::systemFrameNumber, dlphy::kHeaderFrame},
    {&DlPhy_PssEntry_t::subframeNumber, dlphy::kHeaderSubframe},
    {&DlPhy_PssEntry_t::pssPower, S16(4)},
    {&DlPhy_PssEntry_t::pssQuality, U16(6)},
    {&DlPhy_PssEntry_t::pssIndex, Bits(W, 22, 23)},
};

// "1 frame; 2 subframe; 3 w[22-30]; 4 s16 at 4; 5 0; 6 bit 18 of the u32 at 8"; the cell lists follow.
constexpr Row<DlPhy_SssEntry_t> kSssEntry[] = {
    {&DlPhy_SssEntry_t::systemFrameNumber, dlphy::kHeaderFrame},
    {&DlPhy_SssEntry_t::subframeNumber, dlphy::kHeaderSubframe},
    {&DlPhy_SssEntry_t::physicalCellId, Bits(W, 22, 30)},
    {&DlPhy_SssEntry_t::sssPower, S16(4)},
    {&DlPhy_SssEntry_t::sssQuality, Constant(0)},
    {&DlPhy_SssEntry_t::cyclicPrefix, Bit(U32(8), 18)},
};

// The neighbour cells of the last "MSG_ID_EM_ERRC_MOB_MEAS_INTRARAT_INFO_IND": rebuilt from scratch by each
// message, listed (not consumed) by every later SSS report. Static storage, zero at load, never freed;
// a message listing more cells than a cache holds keeps the first ones.
class NeighbourCells {
public:
    static constexpr size_t kMaxDetected = 40;
    static constexpr size_t kMaxBarred = 16;

    // Rebuilds the caches from the message: intra-frequency cells (detected ones on the serving EARFCN,
    // and the barred ones), then the detected cells of each inter-frequency carrier. A list is walked until
    // a field it needs is missing (its count claims more cells than the message holds) or the caches are
    // full; a path that cannot be formed ends the whole walk.
    void rebuild(const BaseTranslator& t) {
        m_detectedCount = 0;
        m_barredCount = 0;
        m_walking = true;
        walkIntraCells(t);
        walkInterCarriers(t);
    }

    bool fill(Reader& r, DlPhy_SssEntry_t& e) const {
        for (size_t i = 0; i < m_barredCount; ++i) {
            auto* cell = AppendNew<DlPhy_BarredCell_t>(e.barredCells.list);
            if (cell == nullptr) return r.fail();
            cell->physicalCellId = m_barred[i];
        }
        for (size_t i = 0; i < m_detectedCount; ++i) {
            auto* cell = AppendNew<DlPhy_DetectedCell_t>(e.detectedCells.list);
            if (cell == nullptr) return r.fail();
            cell->physicalCellId = m_detected[i].pci;
            cell->earfcn = m_detected[i].earfcn;
        }
        return true;
    }

private:
    struct Detected {
        long pci;
        long earfcn;
    };

    // The field at the path; false when the message does not carry it.
    static bool field(EmFieldReader& em, long& out, const char* path) {
        out = em.i32(path);
        return em.ok();
    }
    // The field at the path of `format` with its indexes; false when absent or the path cannot be formed.
    template <typename... Index>
    bool field(EmFieldReader& em, long& out, const char* format, size_t first, Index... more) {
        const EmPath path(format, first, more...);
        if (!path) {
            m_walking = false;
            return false;
        }
        return field(em, out, path.c_str());
    }

    bool detectedFull() const { return m_detectedCount == kMaxDetected; }
    bool barredFull() const { return m_barredCount == kMaxBarred; }

    void walkIntraCells(const BaseTranslator& t) {
        EmFieldReader em(t);
        long cells = 0, valid = 0, detected = 0, barred = 0, pci = 0, earfcn = 0;
        if (!field(em, cells, "intra_info.cell_num")) return;
        for (size_t i = 0; m_walking && i < dlphy::CountOf(cells) && !(detectedFull() && barredFull()); ++i) {
            if (!field(em, valid, "intra_info.intra_cell[%zu].valid", i)) return;
            if (valid == 0) continue;
            if (!field(em, detected, "intra_info.intra_cell[%zu].is_detected_cell", i)) return;
            if (detected != 0 && !detectedFull()) {
                if (!field(em, pci, "intra_info.intra_cell[%zu].pci", i) || !field(em, earfcn, "serving_info.earfcn"))
                    return;
                m_detected[m_detectedCount++] = {pci, earfcn};
            }
            if (!field(em, barred, "intra_info.intra_cell[%zu].is_barred_cell", i)) return;
            if (barred != 0 && !barredFull()) {
                if (!field(em, pci, "intra_info.intra_cell[%zu].pci", i)) return;
                m_barred[m_barredCount++] = pci;
            }
        }
    }

    // Inter-frequency cells are never listed as barred.
    void walkInterCarriers(const BaseTranslator& t) {
        EmFieldReader em(t);
        long carriers = 0;
        if (!m_walking || !field(em, carriers, "inter_info.freq_num")) return;
        for (size_t f = 0; m_walking && f < dlphy::CountOf(carriers) && !detectedFull(); ++f) {
            EmFieldReader carrier(t);  // a carrier cut short leaves the next ones readable
            long cells = 0, valid = 0, detected = 0, pci = 0, earfcn = 0;
            if (!field(carrier, cells, "inter_info.inter_freq[%zu].cell_num", f)) return;
            for (size_t j = 0; m_walking && j < dlphy::CountOf(cells) && !detectedFull(); ++j) {
                if (!field(carrier, valid, "inter_info.inter_freq[%zu].inter_cell[%zu].valid", f, j)) break;
                if (valid == 0) continue;
                if (!field(carrier, detected, "inter_info.inter_freq[%zu].inter_cell[%zu].is_detected_cell", f, j))
                    break;
                if (detected == 0) continue;
                if (!field(carrier, pci, "inter_info.inter_freq[%zu].inter_cell[%zu].pci", f, j) ||
                    !field(carrier, earfcn, "inter_info.inter_freq[%zu].earfcn", f))
                    break;
                m_detected[m_detectedCount++] = {pci, earfcn};
            }
        }
    }

    Detected m_detected[kMaxDetected];
    size_t m_detectedCount;
    long m_barred[kMaxBarred];
    size_t m_barredCount;
    bool m_walking;  // false once a field path could not be formed
};

NeighbourCells g_neighbourCells;

}  // namespace

MDMI_VALUE(pssResult, PssResult_t, Record(dlphy::kPssRecord), [](Reader& r, PssResult_t& v) {
    auto* e = AppendNew<DlPhy_PssEntry_t>(v.list);
    if (e == nullptr) return r.fail();
    return FillRows(r, *e, kPssEntry);
})

// The measurement message yields no value of its own: it only rebuilds the neighbour cells.
MDMI_CHAIN(sssResult, SssResult_t, ClearResult,
           On(Record(dlphy::kSssRecord),
              [](Reader& r, SssResult_t& v) {
                  auto* e = AppendNew<DlPhy_SssEntry_t>(v.list);
                  if (e == nullptr) return r.fail();
                  return FillRows(r, *e, kSssEntry) && g_neighbourCells.fill(r, *e);
              }),
           On(Em(dlphy::kNeighbourCellsMessage), [](EmReader& em, SssResult_t&) {
               g_neighbourCells.rebuild(em.translator());
               return false;
           }))
