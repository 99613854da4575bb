// Speed targets: goals on the time per item that the benchmarks measure. Each bench file
// declares its own targets with a static SpeedTargetRegistrar; the main records what the
// benchmarks measured and ends with one line per registered target.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Which of a benchmark's repetitions stands for it. The fastest suits short benchmarks on
// a noisy machine (interference only ever adds time); long runs compared side by side with
// other programs' plug-ins take the median, as such comparisons are usually quoted.
enum class Statistic { kFastest, kMedian };

struct SpeedTarget {
  std::string name;
  std::string benchmark;  // the measured benchmark, by its full run name
  // Ratio targets: the benchmark whose time divides the measured one. Empty for an
  // absolute goal, which is then a time per item in the measured benchmark's unit.
  std::string baseline;
  // Added to the baseline when set: a ratio against the sum of two times, such as a
  // plug-in's work at its defaults plus the floor of a recursion it must also run.
  std::string addedBaseline;
  double goal = 0.0;
  Statistic statistic = Statistic::kFastest;  // for both benchmarks of a ratio
  // A line kept as history: measured and printed, judged by no goal; `goal` is unused.
  bool history = false;
  // A bare recursion the measured plug-in must run (a floor benchmark), and the target that
  // holds the plug-in to it. Where the floor alone is slower than the baseline (a peer),
  // the plug-in's own arithmetic bounds it above the peer: the line is then judged by that
  // target instead, and says so.
  std::string floor{};
  std::string floorTarget{};
};

// "benchmark / baseline <= goal".
SpeedTarget RatioTarget(std::string name, std::string benchmark, std::string baseline,
                        double goal, Statistic statistic = Statistic::kFastest);
// "benchmark / (baseline + added) <= goal".
SpeedTarget RatioToSumTarget(std::string name, std::string benchmark, std::string baseline, std::string added,
                             double goal, Statistic statistic = Statistic::kFastest);
// "benchmark <= goal" in the benchmark's own time unit.
SpeedTarget AbsoluteTarget(std::string name, std::string benchmark, double goal);
// "benchmark / baseline <= goal" unless `floor` alone takes longer than `baseline`; then
// the line names `floorTarget`, which judges the benchmark against that floor.
SpeedTarget FloorBoundTarget(std::string name, std::string benchmark, std::string baseline, double goal,
                             std::string floor, std::string floorTarget, Statistic statistic = Statistic::kFastest);
// "benchmark / baseline" measured for the record, with no goal: a line another target
// judges more exactly, kept so that its history goes on.
SpeedTarget HistoryTarget(std::string name, std::string benchmark, std::string baseline,
                          Statistic statistic = Statistic::kFastest);

// Registration happens during static initialisation, from any bench file.
void RegisterSpeedTarget(SpeedTarget target);
const std::vector<SpeedTarget>& RegisteredSpeedTargets();

struct SpeedTargetRegistrar {
  explicit SpeedTargetRegistrar(SpeedTarget target) { RegisterSpeedTarget(std::move(target)); }
};

// One benchmark's figure for the targets: time per item in `unit` ("ns", "us", ...).
struct Measurement {
  double perItem = 0.0;
  std::string unit;
};
// Every repetition's figure, per benchmark.
using Measurements = std::map<std::string, std::vector<Measurement>>;

void Record(Measurements& measured, const std::string& benchmark, const Measurement& figure);

// "target NAME: measured X, goal Y, ok|short" ("measured X, no goal (history)" for a
// history line; "no goal (floor F× the peer: judged by T)" for a line its floor bounds),
// or a note when a benchmark did not run.
std::string TargetLine(const SpeedTarget& target, const Measurements& measured);
void PrintTargetLines(std::ostream& out, const Measurements& measured);
