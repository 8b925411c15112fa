// Physical-layer throughput summed over the component carriers of a subframe: uplink (0x7003), each MIMO
// codeword of the downlink (0x7007, 0x7008), and the downlink over both codewords. Records of version 2
// are summed; a subframe is reported when the record that brings the count to the record's carrier
// total arrives. A null body, a record cut short and version 1 (logged) clear the result flag.
#include <cstdint>

#include "MimoPDSCHthroughput0Value.h"
#include "MimoPDSCHthroughput1Value.h"
#include "Throughput.h"
#include "base/MonitorLogRule.h"
#include "translators/common/TranslatorForm.h"

namespace {

using namespace mdmi::form;

constexpr uint16_t kUplinkRecord = 0x7003;    // "ICD_EL1_UL_THROUGHPUT"
constexpr uint16_t kCodeword0Record = 0x7007;  // "ICD_EL1_MIMO_PDSCH_THROUGHPUT0"
constexpr uint16_t kCodeword1Record = 0x7008;  // "ICD_EL1_MIMO_PDSCH_THROUGHPUT1"
constexpr int kSummedVersion = 2;

// One carrier's record: w[8-17] frame, w[18-21] subframe, w[22-24] carrier index, w[25-28] carrier total;
// the carrier's sample at 4.
struct CarrierRecord {
    uint32_t frame, subframe, index, total, sample;
};

// False when the record is cut before its sample.
bool ReadCarrier(const uint8_t* data, size_t length, CarrierRecord& c) {
    RecordReader r(data, length);
    const uint32_t w = r.u32(0);
    c = {static_cast<uint32_t>(bits(w, 8, 17)), static_cast<uint32_t>(bits(w, 18, 21)),
         static_cast<uint32_t>(bits(w, 22, 24)), static_cast<uint32_t>(bits(w, 25, 28)), r.u32(4)};
    return r.ok();
}

// The running sum of one subframe: restarted by the record of carrier 0, grown by every other record.
// Not reset after a report; a subframe that never completes is dropped at the next restart.
struct CarrierSum {
    uint64_t sum;
    uint32_t count;

    void restart(uint32_t sample) {
        sum = sample;
        count = 1;
    }
    void grow(uint32_t sample) {
        sum += sample;
        ++count;
    }
    void add(const CarrierRecord& c) { c.index == 0 ? restart(c.sample) : grow(c.sample); }
};

// The sums live in static storage for the life of the library, one per translator: the downlink
// translator's are apart from those of the two codeword translators, which read the same records.
CarrierSum g_uplinkSum, g_codeword0Sum, g_codeword1Sum;

// Both codewords of the downlink: codeword 0's record of carrier 0 restarts both sums; codeword 1's
// records only grow theirs.
struct CodewordSums {
    CarrierSum codeword0, codeword1;
};
CodewordSums g_downlinkSums;

void Report(BaseTranslator& t, KpiObj& kpiObj, const CarrierRecord& c, uint64_t throughput) {
    mdmi::AsnValue<Throughput_t> v(t.asnDescriptor());
    v->systemFrameNumber = c.frame;
    v->subframeNumber = c.subframe;
    v->throughput = static_cast<long>(throughput);
    v.encodeInto(kpiObj);
}

// A carrier record of version 2 of `id`, handed out; false when there is nothing more to do (the outcome
// told). Version 1 logs `version1Line` under the monitor's rule.
bool SummedRecord(BaseTranslator& t, uint16_t id, const char* version1Line, CarrierRecord& c) {
    const uint8_t* data = nullptr;
    size_t length = 0;
    switch (Select(t, Record(id).anyVersion(), data, length)) {
        case Selected::NotMine: return false;
        case Selected::Nothing: t.m_result = false; return false;
        case Selected::Body: break;
    }
    const int version = t.GetICDVersion();
    if (version == 1) {
        MDM_LOGE("%s", version1Line);
        t.m_result = false;
        return false;
    }
    if (version != kSummedVersion) return false;
    if (!ReadCarrier(data, length, c)) {
        t.m_result = false;
        return false;
    }
    return true;
}

void TranslateCarrierSum(BaseTranslator& t, KpiObj& kpiObj, uint16_t id, const char* version1Line,
                         CarrierSum& s) {
    CarrierRecord c;
    if (!SummedRecord(t, id, version1Line, c)) return;
    s.add(c);
    if (s.count == c.total) Report(t, kpiObj, c, s.sum);
}

}  // namespace

MDMI_TRANSLATOR(ulPhysLayerThroughputValue) {
    TranslateCarrierSum(*this, kpiObj, kUplinkRecord,
                        "Not support ulPhysLayerThroughputValue with ICD_EL1_UL_THROUGHPUT v1", g_uplinkSum);
}

MDMI_TRANSLATOR(mimoPDSCHthroughput0Value) {
    TranslateCarrierSum(*this, kpiObj, kCodeword0Record,
                        "Not support mimoPDSCHthroughput0Value with ICD_EL1_MIMO_PDSCH_THROUGHPUT0 v1",
                        g_codeword0Sum);
}

MDMI_TRANSLATOR(mimoPDSCHthroughput1Value) {
    TranslateCarrierSum(*this, kpiObj, kCodeword1Record,
                        "Not support mimoPDSCHthroughput1Value with ICD_EL1_MIMO_PDSCH_THROUGHPUT1 v1",
                        g_codeword1Sum);
}

// Codeword 0's records only add (the result flag is cleared); codeword 1's report the subframe once both
// codewords of every carrier are in.
MDMI_TRANSLATOR(dlPhysLayerThroughputValue) {
    CodewordSums& s = g_downlinkSums;
    CarrierRecord c;
    if (SummedRecord(*this, kCodeword0Record,
                     "Not support DlPhysLayerThroughputValue with ICD_EL1_MIMO_PDSCH_THROUGHPUT0 v1", c)) {
        s.codeword0.add(c);
        if (c.index == 0) s.codeword1 = {};
        m_result = false;
    }
    if (!SummedRecord(*this, kCodeword1Record,
                      "Not support DlPhysLayerThroughputValue with ICD_EL1_MIMO_PDSCH_THROUGHPUT1 v1", c))
        return;
    s.codeword1.grow(c.sample);
    MDM_LOGD("TP1=%u, mimo_pdsch_throughput1=%ld, total_cc_number=%d, count0=%d, count1=%d", c.sample,
             static_cast<long>(s.codeword1.sum), static_cast<int>(c.total), static_cast<int>(s.codeword0.count),
             static_cast<int>(s.codeword1.count));
    if (s.codeword0.count + s.codeword1.count == 2 * c.total)
        Report(*this, kpiObj, c, s.codeword0.sum + s.codeword1.sum);
}
