// The registry's text form: the `.reg` export format, string values only.
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CLASSES_ROOT\CLSID\{...}]
//   @="Display name"
//   "ThreadingModel"="Both"
//
// Key and value names compare case-insensitively (ASCII) and keep the spelling they were
// first written with. Parsing and formatting only; the file itself is registry.cpp's job.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kRegHeader = "Windows Registry Editor Version 5.00";
inline constexpr std::string_view kClassesRootName = "HKEY_CLASSES_ROOT";
// Limits a registry holds to, as the platform's own does: keys nest at most this deep
// below HKEY_CLASSES_ROOT, and no line of the file is longer. A file beyond them is
// malformed; a key beyond them cannot be created.
inline constexpr std::size_t kMaxRegKeyDepth = 512;
inline constexpr std::size_t kMaxRegLineLength = 1 << 16;

// ASCII-only case folding, as the platform compares key and value names; bytes above 0x7F
// compare exactly.
bool RegNamesEqual(std::string_view a, std::string_view b);
bool RegNameLess(std::string_view a, std::string_view b);

// A name the text form can hold: no line breaks (a line is the unit of the format); key
// names also no backslash (the path separator) and not empty.
bool IsValidRegKeyName(std::string_view name);
bool IsValidRegValueText(std::string_view text);

struct RegValue {
  std::string name;  // "" is the key's default value, written `@`
  std::string data;
};

// One key and everything below it. Values and subkeys are kept sorted by RegNameLess, so
// enumeration order and the file's text depend only on the contents, not on the history.
struct RegKey {
  std::string name;
  std::vector<RegValue> values;
  std::vector<RegKey> subkeys;

  RegKey* FindSubkey(std::string_view subkeyName);
  const RegKey* FindSubkey(std::string_view subkeyName) const;
  // The existing subkey of that name (whatever its spelling), or a new empty one.
  RegKey& FindOrAddSubkey(std::string_view subkeyName, bool* added);
  // True when it was there.
  bool RemoveSubkey(std::string_view subkeyName);

  const RegValue* FindValue(std::string_view valueName) const;
  // True when it was there.
  bool RemoveValue(std::string_view valueName);
  // An existing value keeps its name's spelling; true when anything changed.
  bool SetValue(std::string_view valueName, std::string_view data);
};

struct RegParseError {
  int line = 0;  // 1-based
  std::string reason;
};

// The tree under HKEY_CLASSES_ROOT (the returned key is the root itself). An empty text
// is an empty registry. Sections naming a key more than once merge, and a section implies
// its parent keys, as an import would. Anything else that does not parse: nullopt, with
// the first offending line in *error.
std::optional<RegKey> ParseRegText(std::string_view text, RegParseError* error);

// The header, a blank line, then one section per key in tree order, each followed by a
// blank line. The root gets a section only when it holds values.
std::string FormatRegText(const RegKey& root);

// Applies to `target` what changed from `before` to `after`: keys and values added or
// changed in `after` are set (a key whose values changed gets all of them), those it
// dropped are removed (a dropped key with everything below it); keys it left as they were,
// and whatever else `target` holds, stay as `target` has them (absent too). True when
// `target` changed.
bool ApplyRegChanges(const RegKey& before, const RegKey& after, RegKey* target);
