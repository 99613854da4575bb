// The defaults file: every key read with its limits into the note map and the bank, the
// defaults of a missing file, section names without leading zeros and step keys with two
// digits, and decimal text read with "." under a user's locale whose decimal point is a
// comma, the process's locale left as the host set it.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "gapper/defaults_file.h"

namespace {
using namespace gapper;

struct Defaults {
  NoteMap notes{};
  PatternBank patterns{};
};

Defaults Load(const std::string& text) {
  Defaults loaded;
  LoadDefaults(ProfileFile::Parse(text), loaded.notes, loaded.patterns);
  return loaded;
}
}  // namespace

TEST(GapperDefaults, WithoutAFileKeysRunThroughTheBankAndPatternsAreFullOpenGates) {
  const Defaults loaded = Load("");
  for (int key = 0; key < kKeys; ++key) {
    const NoteMapEntry& entry = loaded.notes[static_cast<std::size_t>(key)];
    EXPECT_EQ(entry.pattern, key % 32);
    EXPECT_EQ(entry.speed, 1.0f);
    EXPECT_EQ(entry.attackFactor, 1.0f);
    EXPECT_EQ(entry.releaseFactor, 1.0f);
  }
  for (const GatePattern& pattern : loaded.patterns) {
    EXPECT_EQ(pattern.length, 32);
    for (int step = 0; step < kSteps; ++step) {
      EXPECT_EQ(pattern.value[step], 1.0f);
      EXPECT_EQ(pattern.flags[step], 0);
    }
  }
}

TEST(GapperDefaults, EachKeyIsReadWithItsLimits) {
  const struct {
    const char* line;  // in [NoteMap7] or [Pattern7]
    bool noteMap;
    float NoteMapEntry::*field;  // for the note map
    float value;
  } decimals[] = {
      {"Speed=0.5", true, &NoteMapEntry::speed, 0.5f},
      {"Speed=-3", true, &NoteMapEntry::speed, -3.0f},  // kept as read
      {"AttackFactor=0", true, &NoteMapEntry::attackFactor, 1.0f},
      {"AttackFactor=-2", true, &NoteMapEntry::attackFactor, 1.0f},
      {"AttackFactor=0.5", true, &NoteMapEntry::attackFactor, 0.5f},
      {"ReleaseFactor=abc", true, &NoteMapEntry::releaseFactor, 1.0f},
      {"ReleaseFactor=3x", true, &NoteMapEntry::releaseFactor, 3.0f},
  };
  for (const auto& c : decimals) {
    SCOPED_TRACE(c.line);
    const Defaults loaded = Load(std::string("[NoteMap7]\n") + c.line + "\n");
    EXPECT_EQ(loaded.notes[7].*c.field, c.value);
    EXPECT_EQ(loaded.notes[6].*c.field, 1.0f) << "other keys keep their defaults";
  }

  const struct {
    const char* line;
    float value07;
    std::int32_t flags07;
    std::int32_t length;
  } steps[] = {
      {"Value07=1.5", 1.0f, 0, 32},   {"Value07=-0.2", 0.0f, 0, 32},    {"Value07=text", 0.0f, 0, 32},
      {"Value07=0.25", 0.25f, 0, 32}, {"Slide07=3", 1.0f, 3, 32},        {"Slide07=2", 1.0f, 2, 32},
      {"Slide07=-5junk", 1.0f, -5, 32}, {"Length=0", 1.0f, 0, 1},        {"Length=40", 1.0f, 0, 32},
      {"Length=12", 1.0f, 0, 12},     {"Value7=0.5", 1.0f, 0, 32},       {"Slide7=1", 1.0f, 0, 32},
  };
  for (const auto& c : steps) {
    SCOPED_TRACE(c.line);
    const Defaults loaded = Load(std::string("[Pattern7]\n") + c.line + "\n");
    EXPECT_EQ(loaded.patterns[7].value[7], c.value07);
    EXPECT_EQ(loaded.patterns[7].flags[7], c.flags07);
    EXPECT_EQ(loaded.patterns[7].length, c.length);
  }

  const struct {
    const char* text;
    int key;
    std::int32_t pattern;
  } patterns[] = {{"[NoteMap7]\nPattern=12\n", 7, 12},
                  {"[NoteMap7]\nPattern=40\n", 7, 40},  // kept as read; the engine plays key % 32
                  {"[notemap100]\npattern=-1\n", 100, -1},
                  {"[NoteMap07]\nPattern=12\n", 7, 7},  // not a section of key 7
                  {"[NoteMap7]\nPattern=\n", 7, 0}};
  for (const auto& c : patterns) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Load(c.text).notes[static_cast<std::size_t>(c.key)].pattern, c.pattern);
  }
}

// The user's locale writes 0,5; the file still says 0.5 and means it.
TEST(GapperDefaults, DecimalTextReadsWithAPointUnderACommaLocale) {
  const std::filesystem::path locales = GAPPER_TEST_LOCALE_DIR;
  setenv("LOCPATH", locales.c_str(), 1);
  // The process's locale as the test found it, whatever way the test ends.
  struct LocaleRestore {
    std::string previous = std::setlocale(LC_ALL, nullptr);
    ~LocaleRestore() { std::setlocale(LC_ALL, previous.c_str()); }
  } restore;
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no locale with a decimal comma in " << locales;
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  ASSERT_EQ(std::strtod("0.5", nullptr), 0.0) << "the runtime's own reading stops at the point";

  const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / kDefaultsFileName;
  std::ofstream(file) << "[NoteMap60]\r\nSpeed=0.5\r\nAttackFactor=1.25e-1\r\n[Pattern0]\r\nValue00=0.75\r\n";
  Defaults loaded;
  LoadDefaults(ProfileFile::Read(file.string()), loaded.notes, loaded.patterns);
  EXPECT_EQ(loaded.notes[60].speed, 0.5f);
  EXPECT_EQ(loaded.notes[60].attackFactor, 0.125f);
  EXPECT_EQ(loaded.patterns[0].value[0], 0.75f);
  EXPECT_STREQ(std::localeconv()->decimal_point, ",") << "the host's locale is left as it was";
  std::filesystem::remove(file);
}

TEST(GapperDefaults, TheFileLiesBesideTheLibrary) {
  const std::filesystem::path path = DefaultsFilePath();
  EXPECT_EQ(path.filename(), kDefaultsFileName);
  // In a test the code is linked into the test program itself.
  EXPECT_TRUE(std::filesystem::equivalent(path.parent_path(), std::filesystem::canonical("/proc/self/exe").parent_path()));
}
