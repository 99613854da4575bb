// A profile file (sections and keys, as the platform's private profile functions read
// them): a line "[name]" starts a section, lines "key=value" follow. Section and key names
// match case-insensitively, and of repeated ones the first occurrence wins. Names and
// values are trimmed of spaces and tabs, and a value in matching quotes loses them; lines
// that are neither (comments with ';', blank lines, text before the first section) are
// ignored. Read only, never written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ProfileFile {
 public:
  // Any thread. A file that is missing or cannot be read holds no sections: every lookup
  // gives its fallback.
  static ProfileFile Read(const std::string& path);
  static ProfileFile Parse(std::string_view text);

  // The value of `key` in `section` cut to `capacity` - 1 characters (as a buffer of
  // `capacity` characters receives it), or `fallback` when there is no such key.
  std::string Text(std::string_view section, std::string_view key, std::string_view fallback,
                   std::size_t capacity) const;
  // The platform's integer reader: an optional sign and the leading decimal digits of the
  // value (0 when it does not start with a number, the nearest int32 beyond the range), or
  // `fallback` when there is no such key.
  std::int32_t Integer(std::string_view section, std::string_view key, std::int32_t fallback) const;

 private:
  struct Entry {
    std::string key, value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };

  const std::string* Find(std::string_view section, std::string_view key) const;

  std::vector<Section> sections_;
};

// The platform's integer reader over a text: an optional sign and the leading decimal
// digits (0 when it does not start with a number, the nearest int32 beyond the range).
std::int32_t ParseLeadingInteger(std::string_view text);

// The leading decimal number of `text` as the runtime's text-to-double conversion reads it
// with "." as the decimal point, whatever the process's locale; 0.0 when there is none.
// Any thread; the process-wide locale is never switched.
double ParseDecimal(std::string_view text);
