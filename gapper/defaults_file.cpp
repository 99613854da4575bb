#include "gapper/defaults_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/module_path.h"

namespace gapper {
namespace {
// Decimal values are read through a buffer of this many characters, terminator included.
constexpr std::size_t kDecimalCapacity = 128;

// A decimal value, stored as a 32-bit float (a value beyond the float range as an infinity
// of its sign).
float Decimal(const ProfileFile& file, const std::string& section, const std::string& key) {
  const double value = ParseDecimal(file.Text(section, key, "1", kDecimalCapacity));
  constexpr double kLargest = std::numeric_limits<float>::max();
  if (std::fabs(value) > kLargest) return static_cast<float>(std::copysign(HUGE_VAL, value));
  return static_cast<float>(value);
}

// A glide factor: one that is not above 0 (or not a number) is 1.
float Factor(float value) { return value > 0.0f ? value : 1.0f; }

// A step's gain: below 0 (or not a number) is 0, above 1 is 1.
float StepValue(float value) {
  if (!(value >= 0.0f)) return 0.0f;
  return std::min(value, 1.0f);
}

// "Value07": a step's key, two digits.
std::string StepKey(const char* name, int step) {
  char key[16];
  std::snprintf(key, sizeof key, "%s%02d", name, step);
  return key;
}
}  // namespace

std::string DefaultsFilePath() {
  const std::string library = ThisModulePath();
  const std::size_t slash = library.find_last_of(kPathSeparators);
  if (slash == std::string::npos) return {};
  return library.substr(0, slash + 1) + kDefaultsFileName;
}

void LoadDefaults(const ProfileFile& file, NoteMap& notes, PatternBank& patterns) {
  for (std::int32_t key = 0; key < kKeys; ++key) {
    const std::string section = "NoteMap" + std::to_string(key);
    NoteMapEntry& entry = notes[static_cast<std::size_t>(key)];
    // The index and the speed are kept as read: the engine plays what it can of them.
    entry.pattern = file.Integer(section, "Pattern", DefaultPattern(key));
    entry.speed = Decimal(file, section, "Speed");
    entry.attackFactor = Factor(Decimal(file, section, "AttackFactor"));
    entry.releaseFactor = Factor(Decimal(file, section, "ReleaseFactor"));
  }
  for (std::int32_t index = 0; index < kPatterns; ++index) {
    const std::string section = "Pattern" + std::to_string(index);
    GatePattern& pattern = patterns[static_cast<std::size_t>(index)];
    pattern.length = std::clamp(file.Integer(section, "Length", kSteps), 1, kSteps);
    for (int step = 0; step < kSteps; ++step) {
      pattern.value[step] = StepValue(Decimal(file, section, StepKey("Value", step)));
      pattern.flags[step] = file.Integer(section, StepKey("Slide", step), 0);
    }
  }
}

}  // namespace gapper
