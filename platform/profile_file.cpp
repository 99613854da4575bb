/*
 * Parses profile text into sections of key/value entries and answers lookups on them. Read loads
 * the whole file as bytes and hands it to Parse, which walks it line by line, opening or reopening
 * a section on each "[...]" line and appending key=value lines to the current one. Find matches
 * names with RegNamesEqual, taking the first match, and Text and Integer add the fallback and
 * conversion on top. The free helpers convert values: integers clamped to int32, decimals read in
 * the "C" locale.
 */
#include "platform/profile_file.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/reg_file.h"

namespace {
std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // A line of only spaces and tabs trims to empty.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string_view Unquote(std::string_view value) {
  // Needs the same quote at both ends and at least two characters: "a' stays as it is, and ""
  // becomes empty.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// The "C" locale as an object of its own, made once: decimal text reads with "." however
// the host has set the process's locale.
#if defined(_WIN32)
double StrtodClassic(const char* text) {
  static const _locale_t classic = _create_locale(LC_ALL, "C");
  return _strtod_l(text, nullptr, classic);
}
#else
double StrtodClassic(const char* text) {
  static const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t{});
  return strtod_l(text, nullptr, classic);
}
#endif
}  // namespace

ProfileFile ProfileFile::Read(const std::string& path) {
  // The path is UTF-8 on every system (the narrow calls of Windows take another code page).
  std::ifstream file(std::filesystem::path(std::u8string(path.begin(), path.end())), std::ios::binary);
  if (!file) return {};
  // Read in binary, so carriage returns reach Parse, which strips them.
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return Parse(text);
}

ProfileFile ProfileFile::Parse(std::string_view text) {
  ProfileFile profile;
  Section* current = nullptr;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trim(line);
    if (line.starts_with('[')) {
      const std::size_t close = line.find(']');
      // Without a closing bracket the rest of the line is the name; text after ] is dropped, so "[
      // Foo ]x" names Foo.
      const std::string_view name = Trim(line.substr(1, close == std::string_view::npos ? line.size() : close - 1));
      current = nullptr;
      for (Section& section : profile.sections_) {
        if (RegNamesEqual(section.name, name)) current = &section;
      }
      // A repeated header reopens the earlier section, so names in sections_ stay unique and its
      // new entries follow the old ones.
      if (!current) current = &profile.sections_.emplace_back(Section{std::string(name), {}});
      continue;
    }
    const std::size_t equals = line.find('=');
    // Lines before the first section, ';' comments and lines without '=' are skipped.
    if (!current || line.starts_with(';') || equals == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, equals));
    if (key.empty()) continue;
    const std::string_view value = Unquote(Trim(line.substr(equals + 1)));
    // A repeated key is stored again, but Find returns the first one.
    current->entries.push_back(Entry{std::string(key), std::string(value)});
  }
  return profile;
}

const std::string* ProfileFile::Find(std::string_view section, std::string_view key) const {
  for (const Section& candidate : sections_) {
    if (!RegNamesEqual(candidate.name, section)) continue;
    for (const Entry& entry : candidate.entries) {
      if (RegNamesEqual(entry.key, key)) return &entry.value;
    }
    return nullptr;
  }
  return nullptr;
}

std::string ProfileFile::Text(std::string_view section, std::string_view key, std::string_view fallback,
                              std::size_t capacity) const {
  const std::string* value = Find(section, key);
  const std::string_view text = value ? std::string_view(*value) : fallback;
  // Keeps capacity - 1 characters: capacity 4 turns "hello" into "hel", and capacity 0 gives an
  // empty string.
  return std::string(text.substr(0, capacity > 0 ? capacity - 1 : 0));
}

std::int32_t ProfileFile::Integer(std::string_view section, std::string_view key, std::int32_t fallback) const {
  const std::string* value = Find(section, key);
  return value ? ParseLeadingInteger(*value) : fallback;
}

std::int32_t ParseLeadingInteger(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  // Accumulated towards the sign, so that the most negative int32 is reached exactly.
  std::int64_t number = 0;
  // The cap of 2^31 keeps the sum from overflowing: "-2147483648" comes out exact, and
  // "99999999999" caps to 2147483648, which the clamp turns into 2147483647.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (const char c : text) {
    // Stops at the first non-digit, so leading spaces or a second sign give 0.
    if (c < '0' || c > '9') break;
    number = std::min(number * 10 + (c - '0'), kLimit);
  }
  if (negative) number = -number;
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(number, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

double ParseDecimal(std::string_view text) {
  // Copied because strtod needs a terminated string, which a string_view need not be.
  const std::string terminated(text);
  return StrtodClassic(terminated.c_str());
}
