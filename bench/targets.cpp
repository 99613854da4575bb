#include "bench/targets.h"

#include <cstdio>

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

const Measurement* Find(const Measurements& measured, const std::string& benchmark) {
  const auto found = measured.find(benchmark);
  return found == measured.end() ? nullptr : &found->second;
}
}  // namespace

SpeedTarget RatioTarget(std::string name, std::string benchmark, std::string baseline,
                        double goal) {
  return {std::move(name), std::move(benchmark), std::move(baseline), goal};
}

SpeedTarget AbsoluteTarget(std::string name, std::string benchmark, double goal) {
  return {std::move(name), std::move(benchmark), {}, goal};
}

void RegisterSpeedTarget(SpeedTarget target) { Registry().push_back(std::move(target)); }

const std::vector<SpeedTarget>& RegisteredSpeedTargets() { return Registry(); }

void KeepFastest(Measurements& measured, const std::string& benchmark, const Measurement& figure) {
  const auto [at, inserted] = measured.emplace(benchmark, figure);
  if (!inserted && figure.perItem < at->second.perItem) at->second = figure;
}

std::string TargetLine(const SpeedTarget& target, const Measurements& measured) {
  const std::string head = "target " + target.name + ": ";
  const Measurement* subject = Find(measured, target.benchmark);
  if (!subject) return head + "not measured (" + target.benchmark + " did not run)";

  double value = subject->perItem;
  std::string suffix = subject->unit;
  if (!target.baseline.empty()) {
    const Measurement* base = Find(measured, target.baseline);
    if (!base) return head + "not measured (" + target.baseline + " did not run)";
    // Both figures must be in one unit for their ratio to mean anything.
    if (base->unit != subject->unit || base->perItem <= 0.0) {
      return head + "not measured (" + target.baseline + " has no comparable time)";
    }
    value = subject->perItem / base->perItem;
    suffix = "x";
  }
  // The verdict is on the exact figures, not on their two-decimal display.
  const char* verdict = value <= target.goal ? "ok" : "short";
  return head + "measured " + Fixed2(value) + suffix + ", goal " + Fixed2(target.goal) + suffix +
         ", " + verdict;
}

void PrintTargetLines(std::ostream& out, const Measurements& measured) {
  for (const SpeedTarget& target : RegisteredSpeedTargets()) {
    out << TargetLine(target, measured) << '\n';
  }
  out.flush();
}
