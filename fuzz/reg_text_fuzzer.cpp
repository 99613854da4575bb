// The registry's text form: whatever parses comes out of FormatRegText as text that parses
// to the same tree, and the tree keeps the order, limits and names the header promises.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/reg_file.h"

namespace {

// Exactly the same tree, spellings included: names, values in order, subkeys in order.
bool SameTree(const RegKey& a, const RegKey& b) {
  std::vector<std::pair<const RegKey*, const RegKey*>> pending{{&a, &b}};
  while (!pending.empty()) {
    const auto [x, y] = pending.back();
    pending.pop_back();
    if (x->name != y->name || x->values.size() != y->values.size() || x->subkeys.size() != y->subkeys.size()) {
      return false;
    }
    for (std::size_t i = 0; i < x->values.size(); ++i) {
      if (x->values[i].name != y->values[i].name || x->values[i].data != y->values[i].data) return false;
    }
    for (std::size_t i = 0; i < x->subkeys.size(); ++i) pending.emplace_back(&x->subkeys[i], &y->subkeys[i]);
  }
  return true;
}

// Sorted without duplicates (names compared as the platform does), valid key names, and no
// deeper than the limit.
void CheckShape(const RegKey& root) {
  std::vector<std::pair<const RegKey*, std::size_t>> pending{{&root, 0}};
  while (!pending.empty()) {
    const auto [key, depth] = pending.back();
    pending.pop_back();
    FUZZ_CHECK(depth <= kMaxRegKeyDepth);
    for (std::size_t i = 1; i < key->values.size(); ++i) {
      FUZZ_CHECK(RegNameLess(key->values[i - 1].name, key->values[i].name));
    }
    for (std::size_t i = 0; i < key->subkeys.size(); ++i) {
      FUZZ_CHECK(IsValidRegKeyName(key->subkeys[i].name));
      if (i > 0) FUZZ_CHECK(RegNameLess(key->subkeys[i - 1].name, key->subkeys[i].name));
      pending.emplace_back(&key->subkeys[i], depth + 1);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  RegParseError error;
  const std::optional<RegKey> parsed = ParseRegText(text, &error);
  if (!parsed) {
    FUZZ_CHECK(error.line >= 1 && !error.reason.empty());
    return 0;
  }
  CheckShape(*parsed);

  const std::string formatted = FormatRegText(*parsed);
  RegParseError reparseError;
  const std::optional<RegKey> reparsed = ParseRegText(formatted, &reparseError);
  if (!reparsed) {
    std::fprintf(stderr, "formatted text refused at line %d: %s\n", reparseError.line, reparseError.reason.c_str());
  }
  FUZZ_CHECK(reparsed.has_value());
  FUZZ_CHECK(SameTree(*parsed, *reparsed));
  FUZZ_CHECK(FormatRegText(*reparsed) == formatted);

  // Changes applied to an empty registry rebuild the tree; taking it all away empties it.
  RegKey rebuilt{parsed->name, {}, {}};
  const bool holdsAnything = !parsed->values.empty() || !parsed->subkeys.empty();
  FUZZ_CHECK(ApplyRegChanges(RegKey{}, *parsed, &rebuilt) == holdsAnything);
  FUZZ_CHECK(SameTree(rebuilt, *parsed));
  RegKey emptied = *parsed;
  FUZZ_CHECK(ApplyRegChanges(*parsed, RegKey{parsed->name, {}, {}}, &emptied) == holdsAnything);
  FUZZ_CHECK(emptied.values.empty() && emptied.subkeys.empty());
  return 0;
}
