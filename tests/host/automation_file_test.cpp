// Automation files: exact conversion of valid envelopes, and one precise line for every
// kind of fault.
#include "host/automation_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Holds the result flag, the envelopes and the message of a single parse.
struct Parsed {
  bool ok;
  std::vector<AutomationEnvelope> envelopes;
  std::string error;
};

// Always passes the name auto.json, which every expected message below begins with.
Parsed Parse(std::string_view text) {
  Parsed parsed;
  parsed.ok = ParseAutomation(text, "auto.json", &parsed.envelopes, &parsed.error);
  return parsed;
}

// Values are compared exactly, not within a tolerance, and flags must always be 0.
void ExpectSegment(const EnvelopeSegment& got, std::int64_t start, std::int64_t end, float from, float to,
                   std::int32_t curve) {
  EXPECT_EQ(got.start, start);
  EXPECT_EQ(got.end, end);
  EXPECT_EQ(got.startValue, from);
  EXPECT_EQ(got.endValue, to);
  EXPECT_EQ(got.curve, curve);
  EXPECT_EQ(got.flags, 0u);
}

TEST(AutomationFile, ValidEnvelopesGiveExactTimesValuesAndCurves) {
  // Seconds become 100-ns ticks rounded to the nearest: 0.5 s gives 5'000'000, 2.4e-7 gives 2,
  // 2.6e-7 gives 3, 1e-8 gives 0, -1e-7 gives -1, and 9e11 s gives 9e18 ticks, which still fits in
  // a 64-bit integer.
  const Parsed parsed = Parse(R"({"envelopes": [
  {"param": "MixL",
   "segments": [
     {"start": 0, "end": 0.5, "from": 0, "to": 100, "curve": "linear"},
     {"start": 1e-7, "end": 2.4e-7, "from": -12.5, "to": 0.1, "curve": "jump"},
     {"start": 2.6e-7, "end": 3, "from": 1, "to": 1, "curve": "square"}]},
  {"param": 3, "segments": [
     {"start": -1e-7, "end": 123.45678901, "from": 0, "to": 1, "curve": "inverse-square"},
     {"start": 1e-8, "end": 9e11, "from": 2, "to": 3, "curve": "sine"}]},
  {"param": "7", "segments": []}
]})");
  ASSERT_TRUE(parsed.ok) << parsed.error;
  ASSERT_EQ(parsed.envelopes.size(), 3u);
  const AutomationEnvelope& mix = parsed.envelopes[0];
  EXPECT_EQ(mix.param, "MixL");
  EXPECT_EQ(mix.line, 2);
  ASSERT_EQ(mix.segments.size(), 3u);
  ExpectSegment(mix.segments[0], 0, 5'000'000, 0.0f, 100.0f, MP_CURVE_LINEAR);
  ExpectSegment(mix.segments[1], 1, 2, -12.5f, 0.1f, MP_CURVE_JUMP);
  ExpectSegment(mix.segments[2], 3, 30'000'000, 1.0f, 1.0f, MP_CURVE_SQUARE);

  const AutomationEnvelope& slot = parsed.envelopes[1];
  // A numeric slot index is kept as text, the same way as the string "7".
  EXPECT_EQ(slot.param, "3");
  EXPECT_EQ(slot.line, 7);
  ASSERT_EQ(slot.segments.size(), 2u);
  ExpectSegment(slot.segments[0], -1, 1'234'567'890, 0.0f, 1.0f, MP_CURVE_INVSQUARE);
  ExpectSegment(slot.segments[1], 0, 9'000'000'000'000'000'000, 2.0f, 3.0f, MP_CURVE_SINE);

  EXPECT_EQ(parsed.envelopes[2].param, "7");
  EXPECT_EQ(parsed.envelopes[2].line, 10);
  EXPECT_TRUE(parsed.envelopes[2].segments.empty());

  // An empty envelope list is valid and yields no envelopes.
  const Parsed empty = Parse(R"({"envelopes": []})");
  EXPECT_TRUE(empty.ok) << empty.error;
  EXPECT_TRUE(empty.envelopes.empty());
}

// The second envelope, envelopes[1], starts on line 3.
std::string WithEnvelope(const std::string& envelope) {
  return "{\"envelopes\": [\n  {\"param\": \"MixL\", \"segments\": []},\n  " + envelope + "]}";
}

// The second segment, envelopes[0].segments[1], starts on line 5.
std::string WithSegment(const std::string& segment) {
  return "{\"envelopes\": [\n"
         "  {\"param\": \"MixL\",\n"
         "   \"segments\": [\n"
         "     {\"start\": 0, \"end\": 1, \"from\": 0, \"to\": 1, \"curve\": \"linear\"},\n"
         "     " + segment + "]}]}";
}

TEST(AutomationFile, FaultsGiveOneLineNamingTheFileLineAndPath) {
  const std::string seg = "auto.json:5: envelopes[0].segments[1]";
  // Syntax errors give line:column and every other fault gives only a line; expected texts are
  // prefixes, so longer messages, such as those listing the allowed names, still match.
  const std::pair<std::string, std::string> cases[] = {
      // Syntax: line and column of the last character read.
      {"", "auto.json:1:1: syntax error while parsing value - unexpected end of input"},
      {WithEnvelope(R"({"param": "A" "segments": []})"),
       "auto.json:3:26: syntax error while parsing object - unexpected string literal; expected '}'"},
      {"{\"envelopes\": [\n  {\"param\": \"Mi\nxL\"}]}",
       "auto.json:2:16: syntax error while parsing value - invalid string: control character U+000A (LF)"},
      {"{\"envelopes\": []}\n  x", "auto.json:2:3: syntax error while parsing value - invalid literal"},
      {WithSegment(R"({"start": 1e999, "end": 1, "from": 0, "to": 1, "curve": "linear"})"),
       "auto.json:5:20: number overflow parsing '1e999'"},
      {"{\"envelopes\": " + std::string(40, '['), "auto.json:1: nested deeper than 32 levels"},
      // The top level.
      {"\n[]", "auto.json:2: the automation must be an object with \"envelopes\", not an array"},
      {"{\n}", "auto.json:1: missing \"envelopes\""},
      {"{\"envelopes\": [],\n \"envelope\": []}", "auto.json:2: unknown key \"envelope\" (envelopes)"},
      {"{\"envelopes\": {}}", "auto.json:1: envelopes: must be an array, not an object"},
      // A key or name with control characters is shown as the file writes it, on one line.
      {R"({"envelopes": [], "a\nb\u0001\\": 1})", R"(auto.json:1: unknown key "a\nb\u0001\\" (envelopes))"},
      // Envelopes.
      {WithEnvelope("42"), "auto.json:3: envelopes[1]: an envelope must be an object, not a number"},
      {WithEnvelope(R"({"segments": []})"), "auto.json:3: envelopes[1]: missing \"param\""},
      {WithEnvelope(R"({"param": true, "segments": []})"),
       "auto.json:3: envelopes[1].param: must be a parameter label or slot index, not true/false"},
      {WithEnvelope(R"({"param": -1, "segments": []})"),
       "auto.json:3: envelopes[1].param: slot index -1 is not a whole number from 0 to 4294967295"},
      {WithEnvelope(R"({"param": 4294967296, "segments": []})"),
       "auto.json:3: envelopes[1].param: slot index 4294967296 is not a whole number from 0 to 4294967295"},
      {WithEnvelope(R"({"param": "", "segments": []})"), "auto.json:3: envelopes[1].param: empty parameter name"},
      {WithEnvelope(R"({"param": "A", "segments": {}})"),
       "auto.json:3: envelopes[1].segments: must be an array, not an object"},
      {WithEnvelope(R"({"param": "A", "segments": [], "flags": 0})"),
       "auto.json:3: envelopes[1]: unknown key \"flags\" (param, segments)"},
      // Segments.
      {WithSegment("[0, 1]"), seg + ": a segment must be an object, not an array"},
      {WithSegment(R"({"start": 0, "end": 1, "from": 0, "curve": "linear"})"), seg + ": missing \"to\""},
      {WithSegment(R"({"start": 0, "end": 1, "from": 0, "to": 1})"), seg + ": missing \"curve\""},
      {WithSegment(R"({"start": 0, "end": 1, "form": 0, "to": 1, "curve": "linear"})"),
       seg + ": unknown key \"form\" (start, end, from, to, curve)"},
      {WithSegment(R"({"start": 0, "end": 1, "from": 0, "from": 2, "to": 1, "curve": "linear"})"),
       seg + ": \"from\" given twice"},
      {WithSegment(R"({"start": "0.5", "end": 1, "from": 0, "to": 1, "curve": "linear"})"),
       seg + ".start: must be a number of seconds, not a string"},
      {WithSegment(R"({"start": 0, "end": 1, "from": 0, "to": null, "curve": "linear"})"),
       seg + ".to: must be a number, not null"},
      {WithSegment(R"({"start": 0, "end": 1, "from": 0, "to": 1, "curve": "cubic"})"),
       seg + ".curve: unknown curve \"cubic\" (jump, linear, square, inverse-square, sine)"},
      {WithSegment(R"({"start": 0, "end": 1, "from": 0, "to": 1, "curve": "sine\t"})"),
       seg + R"(.curve: unknown curve "sine\t")"},
      {WithSegment(R"({"start": 0, "end": 1, "from": 0, "to": 1, "curve": 2})"),
       seg + ".curve: must be a curve name, not a number"},
      {WithSegment(R"({"start": 1, "end": 0.5, "from": 0, "to": 1, "curve": "linear"})"),
       seg + ": end 0.5 is before start 1"},
      {WithSegment(R"({"start": -1e12, "end": 1, "from": 0, "to": 1, "curve": "linear"})"),
       seg + ".start: -1e12 s is beyond the range of 100-ns times"},
      {WithSegment(R"({"start": 0, "end": 1, "from": 1e39, "to": 1, "curve": "linear"})"),
       seg + ".from: 1e39 is beyond the range of a parameter value"},
      // A field's own line, not its segment's.
      {"{\"envelopes\": [{\"param\": \"A\", \"segments\": [\n  {\"start\": 0,\n   \"end\": 1,\n"
       "   \"from\": 0, \"to\": 1,\n   \"curve\": \"cubic\"}]}]}",
       "auto.json:5: envelopes[0].segments[0].curve: unknown curve \"cubic\""},
  };
  // The vector starts with one element and must still have one afterwards, so a failed parse never
  // writes partial results.
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    std::vector<AutomationEnvelope> envelopes(1);
    std::string error;
    EXPECT_FALSE(ParseAutomation(text, "auto.json", &envelopes, &error));
    EXPECT_EQ(error.rfind(expected, 0), 0u) << error;
    // Each fault is reported on one line, with control characters from the file escaped.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(envelopes.size(), 1u);  // untouched on failure
  }
}

// ReadAutomationFile puts the real path where Parse put auto.json, and adds open failures of its
// own.
TEST(AutomationFile, ReadingAFileNamesItInMessages) {
  namespace fs = std::filesystem;
  std::string dir = (fs::temp_directory_path() / "vt-automation-XXXXXX").string();
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  const std::string good = dir + "/good.json";
  const std::string bad = dir + "/bad.json";
  std::ofstream(good) << R"({"envelopes": [{"param": "Gain", "segments": [
    {"start": 0.25, "end": 0.75, "from": 10, "to": 20, "curve": "sine"}]}]})";
  std::ofstream(bad) << WithSegment(R"({"start": 0, "end": 1, "from": 0, "to": 1, "curve": "cubic"})");

  std::vector<AutomationEnvelope> envelopes;
  std::string error;
  ASSERT_TRUE(ReadAutomationFile(good, &envelopes, &error)) << error;
  ASSERT_EQ(envelopes.size(), 1u);
  ASSERT_EQ(envelopes[0].segments.size(), 1u);
  // 0.25 s and 0.75 s become 2'500'000 and 7'500'000 ticks of 100 ns.
  ExpectSegment(envelopes[0].segments[0], 2'500'000, 7'500'000, 10.0f, 20.0f, MP_CURVE_SINE);

  EXPECT_FALSE(ReadAutomationFile(bad, &envelopes, &error));
  EXPECT_EQ(error.rfind(bad + ":5: envelopes[0].segments[1].curve: unknown curve", 0), 0u) << error;
  EXPECT_FALSE(ReadAutomationFile(dir + "/absent.json", &envelopes, &error));
  // A missing file and a folder give the system's own wording after the path.
  EXPECT_EQ(error, dir + "/absent.json: " + std::strerror(ENOENT));
  EXPECT_FALSE(ReadAutomationFile(dir, &envelopes, &error));
  EXPECT_EQ(error, dir + ": " + std::strerror(EISDIR));
  fs::remove_all(dir);
}

}  // namespace
