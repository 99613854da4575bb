/*
 * Keeps one process-wide list of speed targets, built by the factory functions below, and turns
 * the recorded figures into one printed line per target. Record appends each repetition's time per
 * item under its benchmark's run name. TargetLine reduces each named benchmark to a single figure
 * with Find (fastest or median), divides by the baseline (plus any added baseline) when one is
 * set, and checks the goal, or else prints a history or floor-bounded line without a verdict.
 * Every registrar must have run before PrintTargetLines walks the list.
 */
#include "bench/targets.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {
// A function-local list, so that registrars in other files may run before this file's
// own static initialisation.
std::vector<SpeedTarget>& Registry() {
  static std::vector<SpeedTarget> targets;
  return targets;
}

std::string Fixed2(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// The figure that stands for `benchmark` under `statistic`; empty when it did not run.
std::optional<Measurement> Find(const Measurements& measured, const std::string& benchmark, Statistic statistic) {
  const auto found = measured.find(benchmark);
  if (found == measured.end() || found->second.empty()) return std::nullopt;
  // A copy: `measured` is const, and sorting it in place would reorder the recorded repetitions.
  std::vector<Measurement> figures = found->second;
  std::sort(figures.begin(), figures.end(),
            [](const Measurement& a, const Measurement& b) { return a.perItem < b.perItem; });
  if (statistic == Statistic::kFastest) return figures.front();
  // The middle one; of an even count, the mean of the two middle ones.
  const std::size_t middle = figures.size() / 2;
  if (figures.size() % 2 == 1) return figures[middle];
  // Example: figures 1, 2, 3 and 5 ns give middle 2 and the mean of 2 and 3, so 2.5 ns. The unit
  // comes from the upper middle figure.
  return Measurement{(figures[middle - 1].perItem + figures[middle].perItem) / 2, figures[middle].unit};
}
}  // namespace

SpeedTarget RatioTarget(std::string name, std::string benchmark, std::string baseline,
                        double goal, Statistic statistic) {
  return {std::move(name), std::move(benchmark), std::move(baseline), {}, goal, statistic};
}

SpeedTarget RatioToSumTarget(std::string name, std::string benchmark, std::string baseline, std::string added,
                             double goal, Statistic statistic) {
  return {std::move(name), std::move(benchmark), std::move(baseline), std::move(added), goal, statistic};
}

SpeedTarget AbsoluteTarget(std::string name, std::string benchmark, double goal) {
  // No statistic is passed, so an absolute target keeps the member's default, the fastest
  // repetition.
  return {std::move(name), std::move(benchmark), {}, {}, goal};
}

SpeedTarget FloorBoundTarget(std::string name, std::string benchmark, std::string baseline, double goal,
                             std::string floor, std::string floorTarget, Statistic statistic) {
  // Built as a plain ratio target first; the floor fields only change how TargetLine reports it.
  SpeedTarget target = RatioTarget(std::move(name), std::move(benchmark), std::move(baseline), goal, statistic);
  target.floor = std::move(floor);
  target.floorTarget = std::move(floorTarget);
  return target;
}

SpeedTarget HistoryTarget(std::string name, std::string benchmark, std::string baseline, Statistic statistic) {
  // `history` is true, so the goal of 0 is never compared.
  return {std::move(name), std::move(benchmark), std::move(baseline), {}, 0.0, statistic, true};
}

void RegisterSpeedTarget(SpeedTarget target) { Registry().push_back(std::move(target)); }

const std::vector<SpeedTarget>& RegisteredSpeedTargets() { return Registry(); }

void Record(Measurements& measured, const std::string& benchmark, const Measurement& figure) {
  measured[benchmark].push_back(figure);
}

std::string TargetLine(const SpeedTarget& target, const Measurements& measured) {
  const std::string head = "target " + target.name + ": ";
  const std::optional<Measurement> subject = Find(measured, target.benchmark, target.statistic);
  if (!subject) return head + "not measured (" + target.benchmark + " did not run)";

  double value = subject->perItem;
  std::string suffix = subject->unit;
  std::optional<Measurement> base;
  if (!target.baseline.empty()) {
    base = Find(measured, target.baseline, target.statistic);
    if (!base) return head + "not measured (" + target.baseline + " did not run)";
    if (!target.addedBaseline.empty()) {
      const std::optional<Measurement> added = Find(measured, target.addedBaseline, target.statistic);
      if (!added) return head + "not measured (" + target.addedBaseline + " did not run)";
      if (added->unit != base->unit) {
        return head + "not measured (" + target.addedBaseline + " has no comparable time)";
      }
      // Adds to Find's copy, so the recorded figures stay as they were.
      base->perItem += added->perItem;
    }
    // Both figures must be in one unit for their ratio to mean anything.
    if (base->unit != subject->unit || base->perItem <= 0.0) {
      // The non-positive check also keeps the division below from dividing by zero.
      return head + "not measured (" + target.baseline + " has no comparable time)";
    }
    // Example: 30 ns against 20 ns gives 1.50, printed as "1.50x".
    value = subject->perItem / base->perItem;
    suffix = "x";
  }
  if (target.history) return head + "measured " + Fixed2(value) + suffix + ", no goal (history)";
  if (!target.floor.empty()) {
    const std::optional<Measurement> floor = Find(measured, target.floor, target.statistic);
    if (!floor) return head + "not measured (" + target.floor + " did not run)";
    // The floor decides only when it shares the baseline's unit and is slower than it. With floor
    // 25 ns and baseline 20 ns, the line reads "floor 1.25x the peer". Otherwise the normal goal
    // verdict follows.
    if (base && floor->unit == base->unit && floor->perItem > base->perItem) {
      return head + "measured " + Fixed2(value) + suffix + ", no goal (floor " + Fixed2(floor->perItem / base->perItem) +
             "x the peer: judged by " + target.floorTarget + ")";
    }
  }
  // The verdict is on the exact figures, not on their two-decimal display.
  const char* verdict = value <= target.goal ? "ok" : "short";
  // A value printed as 1.00 can still be "short" when its exact value is above the goal.
  return head + "measured " + Fixed2(value) + suffix + ", goal " + Fixed2(target.goal) + suffix +
         ", " + verdict;
}

void PrintTargetLines(std::ostream& out, const Measurements& measured) {
  for (const SpeedTarget& target : RegisteredSpeedTargets()) {
    out << TargetLine(target, measured) << '\n';
  }
  // Flushed so that the target lines appear in full, even if the stream is shared with other
  // output.
  out.flush();
}
