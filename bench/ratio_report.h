#pragma once

// Runs the registered benchmarks and then prints how one benchmark's time compares with
// another's measured in the same run, against the target the comparison must meet.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillmarsh::bench {

struct Ratio {
    std::string measured;
    std::string yardstick;
    // The largest ratio that still meets the target.
    double target = 0;
    // When named, the yardstick is the sum of both times.
    std::string addedYardstick;

    std::string yardstickName() const {
        return addedYardstick.empty() ? yardstick : "(" + yardstick + " + " + addedYardstick + ")";
    }
};

// One line: the ratio as measured beside its target.
inline void printRatio(const Ratio &ratio, double value) {
    std::printf("ratio %s / %s = %.3g (target <= %.3g: %s)\n", ratio.measured.c_str(), ratio.yardstickName().c_str(),
                value, ratio.target, value <= ratio.target ? "met" : "NOT met");
    std::fflush(stdout);
}

// The console output as usual, with each run's real time per iteration kept by name.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.iterations > 0 && !run.error_occurred) {
                secondsPerIteration_[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios(const std::vector<Ratio> &ratios) const {
        for (const Ratio &ratio : ratios) {
            const auto measured = find(ratio.measured);
            auto yardstick = find(ratio.yardstick);
            if (yardstick && !ratio.addedYardstick.empty()) {
                const auto added = find(ratio.addedYardstick);
                yardstick = added ? std::optional<double>(*yardstick + *added) : std::nullopt;
            }
            if (!measured || !yardstick || *yardstick <= 0) {
                std::printf("ratio %s / %s: not measured\n", ratio.measured.c_str(), ratio.yardstickName().c_str());
                continue;
            }
            printRatio(ratio, *measured / *yardstick);
        }
    }

private:
    // Matched by the name's start, so "BM_X" finds "BM_X/iterations:3/real_time".
    std::optional<double> find(const std::string &name) const {
        for (const auto &[runName, seconds] : secondsPerIteration_) {
            if (runName == name || runName.rfind(name + "/", 0) == 0) {
                return seconds;
            }
        }
        return std::nullopt;
    }

    std::map<std::string, double> secondsPerIteration_;
};

inline int runWithRatios(int argc, char **argv, const std::vector<Ratio> &ratios) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios(ratios);
    benchmark::Shutdown();
    return 0;
}

} // namespace quillmarsh::bench
