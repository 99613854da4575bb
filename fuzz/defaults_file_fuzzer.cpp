// The defaults file: the profile reader on arbitrary text against a plain model of its
// header's rules (sections and keys matched without regard to ASCII case, the first of
// repeated ones winning, names and values trimmed, one pair of matching quotes dropped),
// then the gapper's reading of it, whose every value stays in the range its reader gives.
#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz/fuzz_support.h"
#include "gapper/defaults_file.h"
#include "platform/profile_file.h"

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string Fold(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

// Upper-case ASCII: a lookup spelt differently must find the same entry.
std::string Shout(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

struct Expected {
  std::string section, key, value;  // as first written
};

// The value each (section, key) should give, by folded names, from the header's rules.
std::map<std::pair<std::string, std::string>, Expected> Model(std::string_view text) {
  std::map<std::pair<std::string, std::string>, Expected> entries;
  bool inSection = false;
  std::string section;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);  // files written with CR LF line ends
    line = Trim(line);
    if (line.starts_with('[')) {
      section = std::string(Trim(line.substr(1, line.find(']') == std::string_view::npos ? std::string_view::npos
                                                                                          : line.find(']') - 1)));
      inSection = true;
      continue;
    }
    const std::size_t equals = line.find('=');
    if (!inSection || line.starts_with(';') || equals == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, equals));
    if (key.empty()) continue;
    std::string_view value = Trim(line.substr(equals + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    entries.try_emplace({Fold(section), Fold(key)}, Expected{section, std::string(key), std::string(value)});
  }
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ProfileFile file = ProfileFile::Parse(text);

  // A fallback no value can be: longer than the whole text.
  const std::string missing(size + 1, '?');
  const std::size_t capacity = 1 + size % 9;  // small buffers cut values, as the platform's do
  for (const auto& [names, expected] : Model(text)) {
    FUZZ_CHECK(file.Text(expected.section, expected.key, missing, SIZE_MAX) == expected.value);
    FUZZ_CHECK(file.Text(Shout(expected.section), Shout(expected.key), missing, SIZE_MAX) == expected.value);
    FUZZ_CHECK(file.Text(expected.section, expected.key, missing, capacity) == expected.value.substr(0, capacity - 1));
    file.Integer(expected.section, expected.key, 0);
    ParseDecimal(expected.value);
  }
  FUZZ_CHECK(file.Text("no such section\n", "key", "fallback", 4) == "fal");
  FUZZ_CHECK(file.Text("x", "k", "fallback", 0).empty());

  // The gapper reads only sections named so; without one it gives its defaults (thousands
  // of lookups an input, the harness's slowest step).
  const std::string folded = Fold(text);
  if (folded.find("notemap") == std::string::npos && folded.find("pattern") == std::string::npos) return 0;
  gapper::NoteMap notes{};
  gapper::PatternBank patterns{};
  gapper::LoadDefaults(file, notes, patterns);
  for (const gapper::NoteMapEntry& entry : notes) FUZZ_CHECK(entry.attackFactor > 0 && entry.releaseFactor > 0);
  for (const gapper::GatePattern& pattern : patterns) {
    FUZZ_CHECK(pattern.length >= 1 && pattern.length <= gapper::kSteps);
    for (const float value : pattern.value) FUZZ_CHECK(value >= 0.0f && value <= 1.0f);
  }
  return 0;
}
