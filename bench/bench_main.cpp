// The benchmark program: runs the registered benchmarks with Google Benchmark's usual
// display, then prints one line per registered speed target. A target that is missed is
// reported as "short"; the exit status stays 0 either way. `--whole-runs=N` runs everything
// N times over and judges the targets on every repetition of every run: the peers' times
// shift with whatever ran before them, which a single run's order fixes.
#include <benchmark/benchmark.h>

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/targets.h"

namespace {
// This 2-core machine is noisy, so every benchmark runs several times, and the repetitions
// of all benchmarks are interleaved in random order so that both sides of a ratio sample
// the same spells of interference. Each applies unless the user gives that flag.
constexpr std::string_view kDefaultFlags[] = {
    "--benchmark_repetitions=5",
    "--benchmark_enable_random_interleaving=true",
};

// Shows every report through the display reporter the flags select (console, JSON, ...)
// and keeps each benchmark's time per item for the targets.
class RecordingReporter final : public benchmark::BenchmarkReporter {
 public:
  explicit RecordingReporter(benchmark::BenchmarkReporter* display) : display_(display) {}

  bool ReportContext(const Context& context) override { return display_->ReportContext(context); }

  void ReportRuns(const std::vector<Run>& reports) override {
    for (const Run& run : reports) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      // Every repetition is kept; each target says which of them stands for the benchmark.
      Record(measured_, run.benchmark_name(), PerItem(run));
    }
    display_->ReportRuns(reports);
  }

  void Finalize() override { display_->Finalize(); }

  const Measurements& Measured() const { return measured_; }

 private:
  // Per item when the benchmark counts items (the rate Google Benchmark derived from the
  // benchmark's own time measure), else per iteration in CPU time, the default measure,
  // or in wall-clock time for benchmarks that time themselves.
  static Measurement PerItem(const Run& run) {
    const double scale = benchmark::GetTimeUnitMultiplier(run.time_unit);
    const std::string unit = benchmark::GetTimeUnitString(run.time_unit);
    const auto rate = run.counters.find("items_per_second");
    if (rate != run.counters.end() && rate->second.value > 0.0) {
      return {scale / rate->second.value, unit};
    }
    // Benchmarks that time themselves (a whole program run) count wall-clock time.
    const std::string name = run.benchmark_name();
    if (name.find("/manual_time") != std::string::npos || name.find("/real_time") != std::string::npos) {
      return {run.GetAdjustedRealTime(), unit};
    }
    return {run.GetAdjustedCPUTime(), unit};
  }

  benchmark::BenchmarkReporter* display_;  // the library's own, never deleted
  Measurements measured_;
};

// Whether the user's arguments set the flag that `flag` ("--name=value") sets, as
// "--name=..." or, for a boolean, plain "--name".
bool UserSets(std::string_view flag, int argc, char** argv) {
  const std::string_view name = flag.substr(0, flag.find('='));
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with(name) && (arg.size() == name.size() || arg[name.size()] == '=')) {
      return true;
    }
  }
  return false;
}
// The count that `--whole-runs=N` gives, taken out of the arguments; 1 without it, 0 for a
// count that is not a whole number from 1 to 100.
int TakeWholeRuns(int& argc, char** argv) {
  constexpr std::string_view kFlag = "--whole-runs=";
  int runs = 1;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!arg.starts_with(kFlag)) {
      argv[kept++] = argv[i];
      continue;
    }
    const std::string count(arg.substr(kFlag.size()));
    runs = count.size() <= 3 && !count.empty() && count.find_first_not_of("0123456789") == std::string::npos
               ? std::stoi(count)
               : 0;
    if (runs > 100) runs = 0;
  }
  argc = kept;
  return runs;
}
}  // namespace

int main(int argc, char** argv) {
  const int wholeRuns = TakeWholeRuns(argc, argv);
  if (wholeRuns < 1) {
    std::cerr << "vantrel_bench: --whole-runs takes a whole number from 1 to 100\n";
    return 2;
  }
  // The user's arguments pass through unchanged (--benchmark_filter and the rest).
  std::vector<std::string> defaults;
  for (const std::string_view flag : kDefaultFlags) {
    if (!UserSets(flag, argc, argv)) defaults.emplace_back(flag);
  }
  // The defaults go first, so the user's own flags follow them.
  std::vector<char*> args{argv[0]};
  for (std::string& flag : defaults) args.push_back(flag.data());
  args.insert(args.end(), argv + 1, argv + argc);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);

  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

  RecordingReporter reporter(benchmark::CreateDefaultDisplayReporter());
  for (int run = 1; run <= wholeRuns; ++run) {
    if (wholeRuns > 1) std::cout << "whole run " << run << " of " << wholeRuns << std::endl;
    benchmark::RunSpecifiedBenchmarks(&reporter);
  }
  benchmark::Shutdown();

  // Nothing ran (a listing, or a filter that matched nothing): no figures to judge.
  if (!reporter.Measured().empty()) PrintTargetLines(std::cout, reporter.Measured());
  return 0;
}
