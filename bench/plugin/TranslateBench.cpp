// translateKpi with its trap message, beside the floor: filling the same MDMI structure and DER-encoding it
// into a buffer, with nothing else. RATIO lines give translation over floor for a simple value (the band
// indicator of the serving cell record) and a list value (the serving cell measurement).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "BandIndicator.h"
#include "ServingCellMeasurement.h"
#include "bench/common/RatioReport.h"
#include "catalogue/Catalogue.h"
#include "der_encoder.h"
#include "framework/include/IcdFrame.h"
#include "libmdmonitor/core/MonitorLog.h"
#include "plugin/EntryPoints.h"

namespace {

std::vector<uint8_t> ServingCellRecord() {
    std::vector<uint8_t> b(32, 0);
    b[2] = 3;  // band 3
    return MakeIcdFrame(true, 0, 1, 0x7100, 0, 1000, b);
}

// One serving cell measurement entry (0x7001): PCI 101, RSRP/RSRQ/RSSI/SINR per antenna.
std::vector<uint8_t> ServingMeasurementRecord() {
    const std::vector<uint8_t> body = {0x00, 0x65, 0x00, 0x00, 0x3a, 0x07, 0x00, 0x08, 0x00, 0x4e, 0x01,
                                       0x02, 0xa1, 0xff, 0xa0, 0xff, 0x9f, 0xff, 0xf6, 0xf5, 0xf4, 0x00,
                                       0xbf, 0xff, 0xbe, 0xff, 0xbd, 0xff, 0x0f, 0x0e, 0x0d, 0x00};
    return MakeIcdFrame(true, 0, 1, 0x7001, 0, 1000, body);
}

struct Plugin {
    Plugin() {
        libmdmonitor::monitorDebugLevel = ANDROID_LOG_SILENT;
        initialize();
    }
};

// Each pair's sides in repetitions that the run interleaves (see main), compared by their medians.
void Interleaved(benchmark::internal::Benchmark* b) { b->Repetitions(9)->ReportAggregatesOnly(true); }

void Translate(benchmark::State& state, int kpiType, const std::vector<uint8_t>& frame) {
    static Plugin plugin;
    KpiObj obj;
    for (auto _ : state) {
        const int result = translateKpi(kpiType, 0, 0, 0, KPI_SOURCE_ICD, obj, frame.size(), frame.data(), nullptr);
        if (result != 1) state.SkipWithError("no trap message");
        benchmark::DoNotOptimize(obj);
    }
}

void BM_TranslateBandIndicator(benchmark::State& state) { Translate(state, kpi::bandIndicatorValue, ServingCellRecord()); }
BENCHMARK(BM_TranslateBandIndicator)->Apply(Interleaved);

void BM_FloorBandIndicator(benchmark::State& state) {
    uint8_t out[64];
    for (auto _ : state) {
        BandIndicator_t v = 3;
        benchmark::DoNotOptimize(v);
        asn_enc_rval_t rv = der_encode_to_buffer(&asn_DEF_BandIndicator, &v, out, sizeof out);
        benchmark::DoNotOptimize(rv);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FloorBandIndicator)->Apply(Interleaved);

void BM_TranslateServingCellMeasurement(benchmark::State& state) {
    Translate(state, kpi::servingCellMeasurement, ServingMeasurementRecord());
}
BENCHMARK(BM_TranslateServingCellMeasurement)->Apply(Interleaved);

// The same structure (one heap entry in the list) filled and encoded, then released.
void BM_FloorServingCellMeasurement(benchmark::State& state) {
    uint8_t out[256];
    for (auto _ : state) {
        ServingCellMeasurement_t v{};
        auto* cell = static_cast<Meas_ServingCell_t*>(std::calloc(1, sizeof(Meas_ServingCell_t)));
        cell->physCellId = 101;
        cell->earfcn = 1850;
        cell->rsrp = -95, cell->rsrpRx0 = -96, cell->rsrpRx1 = -97;
        cell->rsrq = -10, cell->rsrqRx0 = -11, cell->rsrqRx1 = -12;
        cell->rssi = -65, cell->rssiRx0 = -66, cell->rssiRx1 = -67;
        cell->sinr = 15, cell->sinrRx0 = 14, cell->sinrRx1 = 13;
        cell->rxAntennaCount = 2;
        asn_set_add(&v.list, cell);
        asn_enc_rval_t rv = der_encode_to_buffer(&asn_DEF_ServingCellMeasurement, &v, out, sizeof out);
        benchmark::DoNotOptimize(rv);
        ASN_STRUCT_FREE_CONTENTS_ONLY(asn_DEF_ServingCellMeasurement, &v);
    }
}
BENCHMARK(BM_FloorServingCellMeasurement)->Apply(Interleaved);

}  // namespace

int main(int argc, char** argv) {
    // The repetitions of all four in random order, unless the command line says otherwise.
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    return mdmi_bench::RunWithRatios(
        count, args.data(),
        {{"translate_band_indicator_vs_fill_and_der", {"BM_TranslateBandIndicator", "BM_FloorBandIndicator"}},
         {"translate_serving_cell_measurement_vs_fill_and_der",
          {"BM_TranslateServingCellMeasurement", "BM_FloorServingCellMeasurement"}}});
}
