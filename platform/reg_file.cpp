#include "platform/reg_file.h"

#include <algorithm>
#include <vector>

namespace {

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Entries are sorted by RegNameLess; works on values and subkeys, const or not.
template <typename Entries>
auto LowerBoundByName(Entries& entries, std::string_view name) {
  return std::lower_bound(entries.begin(), entries.end(), name,
                          [](const auto& entry, std::string_view n) { return RegNameLess(entry.name, n); });
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// Reads a quoted string starting at line[*pos] == '"'; on success *pos is just past the
// closing quote. Only \\ and \" are escapes, as in an export.
bool ParseQuoted(std::string_view line, std::size_t* pos, std::string* out, std::string* reason) {
  std::size_t i = *pos + 1;
  out->clear();
  while (i < line.size()) {
    const char c = line[i];
    if (c == '"') {
      *pos = i + 1;
      return true;
    }
    if (c == '\\') {
      if (i + 1 >= line.size()) break;
      const char escaped = line[i + 1];
      if (escaped != '\\' && escaped != '"') {
        *reason = std::string("unknown escape \\") + escaped + " in a quoted string";
        return false;
      }
      out->push_back(escaped);
      i += 2;
      continue;
    }
    out->push_back(c);
    ++i;
  }
  *reason = "unterminated quoted string";
  return false;
}

void AppendQuoted(std::string* out, std::string_view text) {
  out->push_back('"');
  for (const char c : text) {
    if (c == '\\' || c == '"') out->push_back('\\');
    out->push_back(c);
  }
  out->push_back('"');
}

// "[HKEY_CLASSES_ROOT\A\B]": the key it names, created (with its parents) in root.
RegKey* ParseSection(std::string_view line, RegKey* root, std::string* reason) {
  if (line.back() != ']') {
    *reason = "malformed section (expected a closing ])";
    return nullptr;
  }
  std::string_view path = line.substr(1, line.size() - 2);
  if (!path.empty() && path.front() == '-') {
    *reason = "key deletions are not supported";
    return nullptr;
  }
  const std::size_t rootEnd = std::min(path.find('\\'), path.size());
  if (!RegNamesEqual(path.substr(0, rootEnd), kClassesRootName)) {
    *reason = "section outside HKEY_CLASSES_ROOT";
    return nullptr;
  }
  RegKey* key = root;
  if (rootEnd == path.size()) return key;
  path.remove_prefix(rootEnd + 1);
  if (static_cast<std::size_t>(std::count(path.begin(), path.end(), '\\')) + 1 > kMaxRegKeyDepth) {
    *reason = "key nested deeper than " + std::to_string(kMaxRegKeyDepth) + " levels";
    return nullptr;
  }
  while (true) {
    const std::size_t end = std::min(path.find('\\'), path.size());
    const std::string_view name = path.substr(0, end);
    if (!IsValidRegKeyName(name)) {
      *reason = "empty or invalid key name in section";
      return nullptr;
    }
    bool added = false;
    key = &key->FindOrAddSubkey(name, &added);
    if (end == path.size()) return key;
    path.remove_prefix(end + 1);
  }
}

// `@="data"` or `"Name"="data"`, stored in key.
bool ParseValue(std::string_view line, RegKey* key, std::string* reason) {
  std::string name;
  std::size_t pos = 0;
  if (line[0] == '@') {
    pos = 1;
  } else if (!ParseQuoted(line, &pos, &name, reason)) {
    return false;
  }
  if (pos >= line.size() || line[pos] != '=') {
    *reason = "malformed value (expected = after the name)";
    return false;
  }
  ++pos;
  if (pos >= line.size() || line[pos] != '"') {
    const std::string_view rest = line.substr(pos);
    if (rest == "-") {
      *reason = "value deletions are not supported";
    } else if (rest.starts_with("dword:") || rest.starts_with("hex")) {
      *reason = "only string values are supported";
    } else {
      *reason = "malformed value (expected a quoted string after =)";
    }
    return false;
  }
  std::string data;
  if (!ParseQuoted(line, &pos, &data, reason)) return false;
  if (pos != line.size()) {
    *reason = "unexpected text after the value";
    return false;
  }
  key->SetValue(name, data);
  return true;
}

// Whether two trees hold the same names and data throughout (names compared as the
// registry compares them).
bool SameTree(const RegKey& a, const RegKey& b) {
  if (a.values.size() != b.values.size() || a.subkeys.size() != b.subkeys.size()) return false;
  for (std::size_t i = 0; i < a.values.size(); ++i) {
    if (!RegNamesEqual(a.values[i].name, b.values[i].name) || a.values[i].data != b.values[i].data) return false;
  }
  for (std::size_t i = 0; i < a.subkeys.size(); ++i) {
    if (!RegNamesEqual(a.subkeys[i].name, b.subkeys[i].name) || !SameTree(a.subkeys[i], b.subkeys[i])) return false;
  }
  return true;
}

// Changes below one key pair: `before` and `after` are the same key then and now; `target`
// the same key in the tree the changes go to. A key the change left as it was is not
// touched, so a key that another process deleted meanwhile is not brought back empty; a
// key whose own values changed gets all of them, so it is never left half written. Keys
// nest at most kMaxRegKeyDepth deep, so the recursion is bounded.
bool ApplyKeyChanges(const RegKey& before, const RegKey& after, RegKey* target) {
  bool changed = false;
  bool ownValuesChanged = before.values.size() != after.values.size();
  for (const RegValue& value : after.values) {
    const RegValue* old = before.FindValue(value.name);
    if (!old || old->data != value.data) ownValuesChanged = true;
  }
  if (ownValuesChanged) {
    for (const RegValue& value : after.values) changed |= target->SetValue(value.name, value.data);
    for (const RegValue& value : before.values) {
      if (!after.FindValue(value.name)) changed |= target->RemoveValue(value.name);
    }
  }
  static const RegKey kNone;
  for (const RegKey& subkey : after.subkeys) {
    const RegKey* old = before.FindSubkey(subkey.name);
    if (old && SameTree(*old, subkey)) continue;
    bool added = false;
    RegKey& into = target->FindOrAddSubkey(subkey.name, &added);
    changed |= ApplyKeyChanges(old ? *old : kNone, subkey, &into) || added;
  }
  for (const RegKey& subkey : before.subkeys) {
    if (!after.FindSubkey(subkey.name)) changed |= target->RemoveSubkey(subkey.name);
  }
  return changed;
}

// One section: its header line, its values, the blank line that ends it.
void AppendSection(const RegKey& key, const std::string& path, std::string* out) {
  *out += '[' + path + "]\n";
  for (const RegValue& value : key.values) {
    if (value.name.empty()) {
      out->push_back('@');
    } else {
      AppendQuoted(out, value.name);
    }
    out->push_back('=');
    AppendQuoted(out, value.data);
    out->push_back('\n');
  }
  out->push_back('\n');
}

}  // namespace

bool RegNamesEqual(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return FoldAscii(x) == FoldAscii(y);
         });
}

bool RegNameLess(std::string_view a, std::string_view b) {
  // Unsigned, so bytes above 0x7F sort after ASCII whatever char's signedness.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(FoldAscii(x)) < static_cast<unsigned char>(FoldAscii(y));
  });
}

bool IsValidRegKeyName(std::string_view name) {
  return !name.empty() && name.find('\\') == std::string_view::npos && !HasLineBreak(name);
}

bool IsValidRegValueText(std::string_view text) { return !HasLineBreak(text); }

RegKey* RegKey::FindSubkey(std::string_view subkeyName) {
  const auto it = LowerBoundByName(subkeys, subkeyName);
  return it != subkeys.end() && RegNamesEqual(it->name, subkeyName) ? &*it : nullptr;
}

const RegKey* RegKey::FindSubkey(std::string_view subkeyName) const {
  const auto it = LowerBoundByName(subkeys, subkeyName);
  return it != subkeys.end() && RegNamesEqual(it->name, subkeyName) ? &*it : nullptr;
}

RegKey& RegKey::FindOrAddSubkey(std::string_view subkeyName, bool* added) {
  const auto it = LowerBoundByName(subkeys, subkeyName);
  *added = it == subkeys.end() || !RegNamesEqual(it->name, subkeyName);
  if (!*added) return *it;
  return *subkeys.insert(it, RegKey{std::string(subkeyName), {}, {}});
}

bool RegKey::RemoveSubkey(std::string_view subkeyName) {
  const auto it = LowerBoundByName(subkeys, subkeyName);
  if (it == subkeys.end() || !RegNamesEqual(it->name, subkeyName)) return false;
  subkeys.erase(it);
  return true;
}

bool RegKey::RemoveValue(std::string_view valueName) {
  const auto it = LowerBoundByName(values, valueName);
  if (it == values.end() || !RegNamesEqual(it->name, valueName)) return false;
  values.erase(it);
  return true;
}

const RegValue* RegKey::FindValue(std::string_view valueName) const {
  const auto it = LowerBoundByName(values, valueName);
  return it != values.end() && RegNamesEqual(it->name, valueName) ? &*it : nullptr;
}

bool RegKey::SetValue(std::string_view valueName, std::string_view data) {
  const auto it = LowerBoundByName(values, valueName);
  if (it != values.end() && RegNamesEqual(it->name, valueName)) {
    if (it->data == data) return false;
    it->data = data;
    return true;
  }
  values.insert(it, RegValue{std::string(valueName), std::string(data)});
  return true;
}

std::optional<RegKey> ParseRegText(std::string_view text, RegParseError* error) {
  RegKey root{std::string(kClassesRootName), {}, {}};
  // A byte-order mark is what some editors put in front of UTF-8 text; it carries nothing.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  RegKey* section = nullptr;
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    ++lineNumber;
    // Trailing blanks and a carriage return are never part of a section or a value (both
    // end in a delimiter), so files edited on other systems still read.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
      line.remove_suffix(1);
    }
    std::string reason;
    if (line.size() > kMaxRegLineLength) {
      reason = "line longer than " + std::to_string(kMaxRegLineLength) + " bytes";
    } else if (lineNumber == 1) {
      if (line != kRegHeader) {
        reason = "not a registry file (expected \"" + std::string(kRegHeader) + "\")";
      }
    } else if (line.empty()) {
      continue;
    } else if (line[0] == '[') {
      section = ParseSection(line, &root, &reason);
    } else if (line[0] == '@' || line[0] == '"') {
      if (section == nullptr) {
        reason = "value outside any section";
      } else {
        ParseValue(line, section, &reason);
      }
    } else {
      reason = "malformed line (expected a section or a value)";
    }
    if (!reason.empty()) {
      if (error != nullptr) *error = RegParseError{lineNumber, std::move(reason)};
      return std::nullopt;
    }
  }
  return root;
}

std::string FormatRegText(const RegKey& root) {
  std::string out(kRegHeader);
  out += "\n\n";
  const std::string rootPath(kClassesRootName);
  if (!root.values.empty()) AppendSection(root, rootPath, &out);
  // Depth first, in tree order, without recursion: each level's place in its subkeys.
  struct Level {
    const RegKey* key;
    std::size_t next;
    std::size_t pathLength;
  };
  std::string path = rootPath;
  std::vector<Level> levels{{&root, 0, path.size()}};
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.key->subkeys.size()) {
      levels.pop_back();
      continue;
    }
    const RegKey& subkey = level.key->subkeys[level.next++];
    path.resize(level.pathLength);
    path += '\\' + subkey.name;
    AppendSection(subkey, path, &out);
    levels.push_back({&subkey, 0, path.size()});
  }
  return out;
}

bool ApplyRegChanges(const RegKey& before, const RegKey& after, RegKey* target) {
  return ApplyKeyChanges(before, after, target);
}
