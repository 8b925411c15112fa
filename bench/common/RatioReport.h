// Side-by-side figures of one benchmark run: each benchmark's time per iteration is kept as it is reported,
// and after the run "RATIO name value" lines compare pairs measured in the same process.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace mdmi_bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // A benchmark run in repetitions counts by the median of them (reported under its own name), so that a
    // load that comes and goes while pairs are interleaved tilts neither side.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!median && (run.run_type != Run::RT_Iteration || run.iterations == 0)) continue;
            benchmark::BenchmarkName base = run.run_name;
            base.repetitions.clear();  // "/repeats:N" is not part of the name the ratios use
            const std::string name = median ? base.str() : run.benchmark_name();
            if (!median && m_medians.count(name) != 0) continue;
            if (median) m_medians.insert(name);
            m_seconds[name] = run.GetAdjustedRealTime();
            auto items = run.counters.find("items_per_second");
            if (items != run.counters.end()) m_rates[name] = items->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Time of `name` over time of `base` (both as Google Benchmark names them); 0 when either did not run.
    double Ratio(const std::string& name, const std::string& base) const {
        auto a = m_seconds.find(name), b = m_seconds.find(base);
        return a == m_seconds.end() || b == m_seconds.end() || b->second == 0 ? 0.0 : a->second / b->second;
    }

    // Items a second of `name` over those of `base` (how fast one is beside the other); 0 when either did not
    // run or counted no items.
    double RateRatio(const std::string& name, const std::string& base) const {
        auto a = m_rates.find(name), b = m_rates.find(base);
        return a == m_rates.end() || b == m_rates.end() || b->second == 0 ? 0.0 : a->second / b->second;
    }

private:
    std::map<std::string, double> m_seconds;
    std::map<std::string, double> m_rates;
    std::set<std::string> m_medians;
};

using RatioList = std::vector<std::pair<std::string, std::pair<std::string, std::string>>>;

// Runs every benchmark, then prints one RATIO line per (label, measured, floor) triple: the time of the
// measured one over the floor's for `ratios`, the items a second of the measured one over the floor's for
// `rateRatios`.
inline int RunWithRatios(int argc, char** argv, const RatioList& ratios, const RatioList& rateRatios = {}) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& r : ratios)
        std::printf("RATIO %s %.3f\n", r.first.c_str(), reporter.Ratio(r.second.first, r.second.second));
    for (const auto& r : rateRatios)
        std::printf("RATIO %s %.3f\n", r.first.c_str(), reporter.RateRatio(r.second.first, r.second.second));
    benchmark::Shutdown();
    return 0;
}

}  // namespace mdmi_bench
