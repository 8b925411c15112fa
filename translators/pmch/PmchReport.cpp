// The MBMS PMCH report: per active PMCH the share of decoded subframes and the throughput of each MTCH
// on it, built from four inputs over the MTCH table (PmchTable.h) and sent every 25th report clock record.
#include "PmchReport.h"
#include "translators/common/Translator.h"
#include "translators/common/TranslatorLog.h"
#include "translators/pmch/PmchTable.h"

namespace {

constexpr uint16_t kMtchEvent = 0x760F, kDecodingRecord = 0x700B, kDataEvent = 0x758A, kClockRecord = 0x7000;

// Event 0x760F: PMCH id, key, setup or release, the identity.
namespace mtch {
constexpr size_t kPmchId = 1, kKey = 2, kSetup = 3, kIdentity32 = 4, kIdentity16 = 8;
}
// Record 0x700B: the entry count, then entries of one u64 each.
namespace decoding {
constexpr size_t kCount = 3, kFirstEntry = 4, kEntrySize = 8;
}
// Event 0x758A: the entry count in w[22-27], then entries of one u32 each.
namespace data {
constexpr size_t kFirstEntry = 4, kEntrySize = 4;
}

constexpr uint8_t kReportPeriod = 25;

// Occurrences of the report clock record since the last report chance, 1 to 25.
uint8_t g_reportClock = 0;

}  // namespace

class translator_class_MDMI_pmchReport : public BaseTranslator {
public:
    using BaseTranslator::BaseTranslator;
    void TranslateEx(KpiObj& kpiObj) override;

private:
    enum class Next { GoOn, Stop };
    Next mtchSetupOrRelease();
    Next decodingResults();
    Next mtchData();
    void reportClock(KpiObj& kpiObj);

    // A missing body, or one cut before the fields the input needs, is logged and ends the call.
    Next emptyPayload() {
        KPI_LOG(*this, ANDROID_LOG_ERROR, "Empty payload!");
        return Next::Stop;
    }
    Next invalidPmchId(unsigned id) {
        KPI_LOG(*this, ANDROID_LOG_ERROR, "Invalid pmch_id=%u", id);
        SkipTranslate();
        return Next::Stop;
    }
};
MDMI_REGISTER_TRANSLATOR(pmchReport);

void translator_class_MDMI_pmchReport::TranslateEx(KpiObj& kpiObj) {
    if (mtchSetupOrRelease() == Next::Stop) return;
    if (decodingResults() == Next::Stop) return;
    if (mtchData() == Next::Stop) return;
    reportClock(kpiObj);
}

// Setup fills the first free slot of the PMCH (or refreshes the identity of the MTCH's valid slot);
// release frees the MTCH's slot.
translator_class_MDMI_pmchReport::Next translator_class_MDMI_pmchReport::mtchSetupOrRelease() {
    if (!(CheckICD(TRAP_TYPE_ICD_EVENT, kMtchEvent) & 1)) return Next::GoOn;
    RecordReader r(GetICDMsgPtr(), GetICDMsgLength());
    if (r.empty()) return emptyPayload();
    if (GetICDVersion() != 1) {
        m_result = false;
        return Next::GoOn;
    }
    const unsigned pmchId = r.u8(mtch::kPmchId), key = r.u8(mtch::kKey);
    const bool setup = r.u8(mtch::kSetup) != 0;
    if (!r.ok()) return emptyPayload();
    if (!setup) {
        MtchInfo* slot = findMtchInfo(pmchId, key);
        if (slot != nullptr && slot->valid != 0) {
            slot->valid = 0;
            --pmch_infos[pmchId].activeCount;
        }
        m_result = false;
        return Next::GoOn;
    }
    if (!isValidPmchId(pmchId)) return invalidPmchId(pmchId);
    const uint32_t identity32 = r.u32(mtch::kIdentity32);
    const uint16_t identity16 = r.u16(mtch::kIdentity16);
    if (!r.ok()) return emptyPayload();
    MtchInfo* slot = findMtchInfo(pmchId, key);
    if (slot != nullptr && slot->valid != 0) {
        slot->identity32 = identity32;
        slot->identity16 = identity16;
    } else if ((slot = findFreeMtchSlot(pmchId)) == nullptr) {
        KPI_LOG(*this, ANDROID_LOG_ERROR, "Can't find invalid MtchInfo");
    } else {
        *slot = MtchInfo{1, key, identity32, identity16, 0};
        ++pmch_infos[pmchId].activeCount;
    }
    m_result = false;
    return Next::GoOn;
}

// Counts each decoding entry of a PMCH with an active MTCH by its bit 21. A record whose entries run past
// the delivered bytes counts nothing.
translator_class_MDMI_pmchReport::Next translator_class_MDMI_pmchReport::decodingResults() {
    if (!(CheckICD(TRAP_TYPE_ICD_RECORD, kDecodingRecord) & 1)) return Next::GoOn;
    RecordReader r(GetICDMsgPtr(), GetICDMsgLength());
    if (r.empty()) return emptyPayload();
    const size_t count = GetICDVersion() == 1 ? r.u8(decoding::kCount) : 0;
    if (!r.ok()) return emptyPayload();
    if (count == 0) {
        m_result = false;
        return Next::GoOn;
    }
    if (!r.has(decoding::kFirstEntry, count * decoding::kEntrySize)) return emptyPayload();
    for (size_t i = 0; i < count; ++i) {
        const uint64_t e = r.u64(decoding::kFirstEntry + i * decoding::kEntrySize);
        const unsigned pmchId = static_cast<unsigned>(bits(e, 32, 39));
        if (!isValidPmchId(pmchId)) return invalidPmchId(pmchId);
        PmchInfo& pmch = pmch_infos[pmchId];
        if (pmch.activeCount == 0) continue;
        if (bits(e, 21, 21) != 0)
            ++pmch.decodedSet;
        else
            ++pmch.decodedClear;
    }
    m_result = false;
    return Next::GoOn;
}

// Adds each data entry's amount to its MTCH's valid slot; entries of no valid slot are dropped. An event
// whose entries run past the delivered bytes adds nothing.
translator_class_MDMI_pmchReport::Next translator_class_MDMI_pmchReport::mtchData() {
    if (!(CheckICD(TRAP_TYPE_ICD_EVENT, kDataEvent) & 1)) return Next::GoOn;
    RecordReader r(GetICDMsgPtr(), GetICDMsgLength());
    if (r.empty()) return emptyPayload();
    if (GetICDVersion() == 1) {
        const size_t count = bits(r.u32(0), 22, 27);
        if (!r.ok() || !r.has(data::kFirstEntry, count * data::kEntrySize)) return emptyPayload();
        for (size_t i = 0; i < count; ++i) {
            const uint32_t v = r.u32(data::kFirstEntry + i * data::kEntrySize);
            MtchInfo* slot = findMtchInfo(static_cast<unsigned>(bits(v, 0, 3)), static_cast<unsigned>(bits(v, 4, 8)));
            if (slot != nullptr && slot->valid != 0) slot->amount += static_cast<uint32_t>(bits(v, 9, 22));
        }
    }
    SkipTranslate();
    return Next::GoOn;
}

namespace {

// The share of entries with bit 21 clear, in percent; 0 without entries.
uint32_t DecodingPercentage(const PmchInfo& pmch) {
    const uint32_t total = pmch.decodedSet + pmch.decodedClear;
    return total == 0 ? 0 : pmch.decodedClear * 100u / total;
}

// The amount in 16-unit blocks per thousand, in 32-bit arithmetic as the modem counts.
uint32_t MtchThroughput(uint32_t amount) { return amount * 16u / 1000u; }

}  // namespace

// Every 25th record turns the counters of the active PMCHs into one report and resets them; the body is
// not read.
void translator_class_MDMI_pmchReport::reportClock(KpiObj& kpiObj) {
    if (!(CheckICD(TRAP_TYPE_ICD_RECORD, kClockRecord) & 1)) return;
    if (++g_reportClock < kReportPeriod) {
        SkipTranslate();
        return;
    }
    g_reportClock = 0;
    mdmi::AsnValue<PmchReport_t> report(asnDescriptor());
    auto* element = mdmi::AppendNew<Pmch_ReportElement_t>(report->list);
    if (element == nullptr) return;
    bool anyActive = false;
    for (PmchInfo& pmch : pmch_infos) {
        if (pmch.activeCount == 0) continue;
        anyActive = true;
        auto* pmchElement = mdmi::AppendNew<Pmch_PmchElement_t>(element->pmchs.list);
        if (pmchElement == nullptr) return;
        for (MtchInfo& slot : pmch.mtchs) {
            if (slot.valid == 0) continue;
            const uint8_t identity[6] = {
                static_cast<uint8_t>(slot.identity32),       static_cast<uint8_t>(slot.identity32 >> 8),
                static_cast<uint8_t>(slot.identity32 >> 16), static_cast<uint8_t>(slot.identity32 >> 24),
                static_cast<uint8_t>(slot.identity16),       static_cast<uint8_t>(slot.identity16 >> 8)};
            auto* mtchElement = mdmi::AppendNew<Pmch_MtchElement_t>(pmchElement->mtchs.list);
            if (mtchElement == nullptr ||
                !mdmi::ReplaceOctets(mtchElement->mtchIdentity, identity, sizeof identity, sizeof identity)) {
                KPI_LOG(*this, ANDROID_LOG_ERROR, "OOM, calloc MTCH failed!");
                return;
            }
            mtchElement->throughput = MtchThroughput(slot.amount);
            slot.amount = 0;
        }
        pmchElement->decodingPercentage = DecodingPercentage(pmch);
        pmch.decodedSet = pmch.decodedClear = 0;
    }
    if (!anyActive) {
        SkipTranslate();
        return;
    }
    element->systemFrameNumber = GetICDFrameNumber();
    report.encodeInto(kpiObj);
}
