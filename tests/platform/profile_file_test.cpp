// The profile-file reader: sections and keys matched without regard to case, the first of
// repeated ones winning, trimmed and unquoted values, the integer reader, values cut to a
// buffer's capacity, a missing file, and decimal text read locale-independently.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/profile_file.h"

namespace {
// Each line exercises one parser rule: a comment, a key before any section, keys differing only in
// case, a quoted padded value, a bracketed name with spaces around it, a commented-out key, a line
// without '=', and a repeated section in another case, with CRLF and LF line ends mixed.
const char* const kText =
    "; a comment\r\n"
    "orphan=before any section\r\n"
    "[Alpha]\r\n"
    "Key = value one \r\n"
    "KEY=value two\r\n"
    "quoted=\"  padded  \"\r\n"
    "  [ beta ]  \n"
    "number= -42 \n"
    ";hidden=1\n"
    "noequals\n"
    "[ALPHA]\n"
    "late=from the second Alpha\n"
    "key=value three\n";
}  // namespace

TEST(ProfileFile, FindsKeysWithoutRegardToCaseAndTheFirstWins) {
  const ProfileFile file = ProfileFile::Parse(kText);
  // "(none)" is the fallback, so it marks the keys the reader must not find: commented out, before
  // any section, in a missing section, or without '='.
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {{"alpha", "key", "value one"},     {"ALPHA", "Key", "value one"},
               {"Alpha", "quoted", "  padded  "}, {"Beta", "NUMBER", "-42"},
               {"alpha", "late", "from the second Alpha"}, {"beta", "hidden", "(none)"},
               {"Alpha", "orphan", "(none)"},     {"gamma", "key", "(none)"},
               {"beta", "noequals", "(none)"}};
  for (const auto& c : cases) {
    // A capacity of 128 is larger than any value here, so nothing is cut.
    EXPECT_EQ(file.Text(c.section, c.key, "(none)", 128), c.value) << c.section << "/" << c.key;
  }
  // The capacity counts a terminator, so six leaves five characters: "value one" becomes "value",
  // and likewise a fallback of "fallback" with four becomes "fal".
  EXPECT_EQ(file.Text("Alpha", "Key", "", 6), "value") << "a buffer of 6 characters";
  EXPECT_EQ(file.Text("Alpha", "none", "fallback", 4), "fal");
}

TEST(ProfileFile, IntegersAreASignAndLeadingDigits) {
  // A sign and then the digits up to the first non-digit are read; no digits gives 0, a hex prefix
  // is not read, and values beyond 32 bits clamp to the nearest end of the range.
  const struct {
    const char* value;
    std::int32_t read;
  } cases[] = {{"17", 17},   {"-42", -42},  {"+8", 8},   {"12abc", 12}, {"abc", 0}, {"", 0}, {"- 3", 0},
               {"0x1F", 0},  {"2147483647", 2147483647}, {"99999999999", 2147483647},
               {"-2147483648", -2147483647 - 1}, {"-99999999999", -2147483647 - 1}};
  for (const auto& c : cases) {
    const ProfileFile file = ProfileFile::Parse(std::string("[s]\nk=") + c.value + "\n");
    EXPECT_EQ(file.Integer("s", "k", 5), c.read) << c.value;
  }
  // An absent key gives the fallback 5, whereas a present but unreadable value gives 0.
  EXPECT_EQ(ProfileFile::Parse("[s]\n").Integer("s", "k", 5), 5) << "missing: the fallback";
}

TEST(ProfileFile, AMissingFileHoldsNothing) {
  // A path that cannot be opened gives an empty file, so every lookup returns its fallback.
  const ProfileFile file = ProfileFile::Read("/nonexistent/folder/none.ini");
  EXPECT_EQ(file.Text("a", "b", "fallback", 128), "fallback");
  EXPECT_EQ(file.Integer("a", "b", -1), -1);
}

TEST(ProfileFile, DecimalTextIsItsLeadingNumber) {
  const struct {
    const char* text;
    double value;
  } cases[] = {{"0.5", 0.5},   {"-2.25", -2.25}, {"1e-3", 1e-3}, {".5x", 0.5}, {"3,5", 3.0},
               {"text", 0.0},  {"", 0.0},        {"1e999", std::numeric_limits<double>::infinity()}};
  // Only the leading number counts and the decimal point is always '.', so "3,5" reads as 3
  // whatever the locale; text with no number gives 0, and overflow gives infinity.
  for (const auto& c : cases) EXPECT_EQ(ParseDecimal(c.text), c.value) << c.text;
}
