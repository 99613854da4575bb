// vantrel --set as a musician types it: values in the units a parameter reads in, the lines
// a render prints for values the plug-in changed on its own, and the shell's completion of
// names, value names and units.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/vantrel_session.h"

namespace {
namespace fs = std::filesystem;
using Settings = VantrelSession;

// A short stereo input with something in it for every effect to change.
std::vector<float> Material() {
  std::vector<float> samples(2 * 6000);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<float>(0.4 * std::sin(0.031 * static_cast<double>(i)) + 0.2 * std::sin(0.0021 * i * i));
  }
  return samples;
}

std::string Text(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

// The host value the filter's cutoff takes for `hertz`: its scale runs linearly in the
// logarithm of the frequency, 0 at 32 Hz and 20000 at 22050 Hz (float ends of the range).
double CutoffLevel(double hertz) {
  const double low = 3.465735912322998, high = 10.001068115234375;
  return (std::log(hertz) - low) / (high - low) * 20000;
}

// A value in a unit renders exactly what its host value renders.
struct UnitCase {
  const char* name;
  std::vector<std::string> inUnit;
  std::vector<std::string> plain;
};
void PrintTo(const UnitCase& c, std::ostream* os) { *os << c.name; }

class Units : public Settings, public ::testing::WithParamInterface<UnitCase> {};

TEST_P(Units, RenderAsTheirHostValue) {
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", Material()));
  std::vector<std::string> unit{GetParam().inUnit};
  unit.insert(unit.begin() + 1, {"-i", "in.wav", "-o", "unit.wav"});
  std::vector<std::string> plain{GetParam().plain};
  plain.insert(plain.begin() + 1, {"-i", "in.wav", "-o", "plain.wav"});
  const Audio withUnit = Render(unit, "unit.wav");
  const Audio withPlain = Render(plain, "plain.wav");
  ASSERT_FALSE(withPlain.samples.empty());
  EXPECT_TRUE(SameBits(withUnit.samples, withPlain.samples));
}

INSTANTIATE_TEST_SUITE_P(
    Vantrel, Units,
    ::testing::Values(
        UnitCase{"TenthsOfAMillisecond", {"VtEcho", "--set", "TempoSync=Off", "--set", "DelayL=25ms"},
                 {"VtEcho", "--set", "TempoSync=Off", "--set", "DelayL=250"}},
        UnitCase{"Seconds", {"VtEcho", "--set", "TempoSync=Off", "--set", "DelayL=0.03 s"},
                 {"VtEcho", "--set", "TempoSync=Off", "--set", "DelayL=300"}},
        UnitCase{"LogarithmicHertz", {"VtSweep", "--set", "CutoffLevel=1200Hz", "--set", "Resonance=80"},
                 {"VtSweep", "--set", "CutoffLevel=" + Text(static_cast<float>(CutoffLevel(1200))), "--set",
                  "Resonance=80"}},
        UnitCase{"Kilohertz", {"VtSweep", "--set", "CutoffLevel=1.2khz"},
                 {"VtSweep", "--set", "CutoffLevel=" + Text(static_cast<float>(CutoffLevel(1200)))}},
        UnitCase{"Decibels", {"VtSweep", "--set", "VolumeOut=-6dB"},
                 {"VtSweep", "--set", "VolumeOut=" + Text(static_cast<float>(100 * std::pow(10.0, -6.0 / 20)))}},
        UnitCase{"DecibelsOfTenthsOfAPercent", {"VtRinger", "--set", "DryOut=+0dB"}, {"VtRinger", "--set", "DryOut=1000"}},
        UnitCase{"TenthsOfAPercent", {"VtRinger", "--set", "DryOut=50%"}, {"VtRinger", "--set", "DryOut=500"}},
        UnitCase{"BeatsPerMinute", {"VtEcho", "--set", "TempoSync=Manual", "--set", "Tempo=90bpm"},
                 {"VtEcho", "--set", "TempoSync=Manual", "--set", "Tempo=900"}},
        UnitCase{"ItsOwnUnit", {"VtCrusher", "--set", "Rate=8kHz", "--set", "Mix=50%"},
                 {"VtCrusher", "--set", "Rate=8000", "--set", "Mix=50"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A unit the parameter does not read in, and a value outside its range, are refused with
// the units it takes and the range in the unit given.
TEST_F(Settings, UnitsARefusalNames) {
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", Material()));
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"VtEcho", "--set", "DelayL=250Hz"}, "--set DelayL: \"250Hz\": DelayL reads in ms or s, not Hz"},
      {{"VtSweep", "--set", "VolumeOut=3ms"}, "VolumeOut reads in % or dB, not ms"},
      {{"VtCrackle", "--set", "Drive=2kg"}, "--set Drive: \"2kg\": Drive takes a number without a unit"},
      {{"VtEcho", "--set", "TempoSync=2x"}, "\"2x\" is neither a number nor one of Off, Manual, Host"},
      {{"VtEcho", "--set", "DelayL=5000ms"}, "--set DelayL: 5000ms is 50000 on its scale, outside its range 10 to 40000 "
                                             "(1 ms to 4000 ms)"},
      {{"VtSweep", "--set", "CutoffLevel=-5Hz"}, "--set CutoffLevel: -5Hz has no value on its scale"},
      {{"VtSweep", "--set", "VolumeOut=+7dB"}, "outside its range 0 to 200 (-inf dB to 6.0206 dB)"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"render", c.args[0], "-i", "in.wav", "-o", "out.wav"};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    const RunResult run = Run(args);
    EXPECT_EQ(run.exitCode, 2) << Describe(run);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.message << "\n" << run.err;
    EXPECT_FALSE(fs::exists(Path("out.wav")));
  }
}

// After a render, a line for each --set value the plug-in changed on its own, naming the
// mode that did it; none for a value it kept (read back through its 32-bit internal value)
// or one an envelope moves.
TEST_F(Settings, AValueThePluginChangedIsReportedWithItsCause) {
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", Material()));
  WriteText("delay.json",
            "{\"envelopes\": [{\"param\": \"DelayL\", \"segments\": [\n"
            "  {\"start\": 0, \"end\": 0.1, \"from\": 2000, \"to\": 3000, \"curve\": \"linear\"}]}]}\n");
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> lines;  // each a whole line of standard error
  } cases[] = {
      // The host's tempo (120 BPM) sets both delays to one beat.
      {{"VtEcho", "--set", "DelayL=2500"},
       {"vantrel: VtEcho: DelayL was set to 2500 and ended at 5000, changed by the plug-in because TempoSync is Host"}},
      {{"VtEcho", "--set", "DelayL=250ms"},
       {"vantrel: VtEcho: DelayL was set to 250ms (2500) and ended at 5000 (500ms), changed by the plug-in because "
        "TempoSync is Host"}},
      {{"VtEcho", "--set", "Tempo=900"},
       {"vantrel: VtEcho: Tempo was set to 900 and ended at 1200, changed by the plug-in because TempoSync is Host"}},
      // Link mirrors the later value onto the earlier one.
      {{"VtEcho", "--set", "TempoSync=Off", "--set", "FeedbkL=30", "--set", "FeedbkR=40"},
       {"vantrel: VtEcho: FeedbkL was set to 30 and ended at 40, changed by the plug-in because Link is on"}},
      {{"VtEcho", "--set", "TempoSync=Off", "--set", "DelayL=2500"}, {}},
      {{"VtEcho", "--set", "TempoSync=Off", "--set", "DelayL=2500", "--automation", "delay.json"}, {}},
      {{"VtEcho", "--set", "DelayL=2500", "--automation", "delay.json"}, {}},
      {{"VtSweep", "--set", "CutoffLevel=14000", "--set", "VolumeOut=33.3"}, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"render", c.args[0], "-i", "in.wav", "-o", "out.wav"};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    const RunResult run = Run(args);
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    std::string expected;
    for (const std::string& line : c.lines) expected += line + "\n";
    EXPECT_EQ(WithoutLevelReports(run.err), expected) << Describe(run);
  }
}

// The shell's completion after --set, as bash calls it: the line up to the cursor.
class Completion : public Settings {
 protected:
  std::vector<std::string> Complete(const std::string& line) {
    const std::string script = (fs::path(VANTREL_SOURCE_DIR) / "scripts" / "vantrel.bash-completion").string();
    WriteText("complete.sh",
              "source '" + script + "'\n"
              "COMP_LINE=\"$1\"; COMP_POINT=${#COMP_LINE}\n"
              "read -ra COMP_WORDS <<< \"$COMP_LINE\"; COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
              "[[ \"$COMP_LINE\" == *' ' ]] && COMP_WORDS+=('') && COMP_CWORD=$((COMP_CWORD + 1))\n"
              "_vantrel; printf '%s\\n' \"${COMPREPLY[@]}\" > replies.txt\n");
    const std::string leaks = DrawingLeakOptions(fs::path(registry_).parent_path().string(), false).front();
    const std::string command = "cd '" + files_.string() + "' && PATH='" + fs::path(VANTREL_BINARY).parent_path().string() +
                                ":'\"$PATH\" " + leaks + " VANTREL_REGISTRY='" + registry_ + "' bash complete.sh '" + line +
                                "'";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    std::vector<std::string> replies;
    std::istringstream in(ReadBytes(Path("replies.txt")));
    for (std::string reply; std::getline(in, reply);) {
      if (!reply.empty()) replies.push_back(reply);
    }
    std::sort(replies.begin(), replies.end());
    return replies;
  }
};

TEST_F(Completion, OffersNamesValueNamesAndUnitsAfterSet) {
  using Replies = std::vector<std::string>;
  EXPECT_EQ(Complete("vantrel render VtEcho -i in.wav --set Del"), (Replies{"DelayL=", "DelayR="}));
  EXPECT_EQ(Complete("vantrel render -i in.wav VtEcho --set DelayL=250"), (Replies{"250ms", "250s"}));
  EXPECT_EQ(Complete("vantrel render VtEcho --set DelayL=2.5m"), (Replies{"2.5ms"}));
  EXPECT_EQ(Complete("vantrel render VtEcho --set temposync=h"), (Replies{"Host"}));
  EXPECT_EQ(Complete("vantrel render VtEcho --set Link="), (Replies{"off", "on"}));
  EXPECT_EQ(Complete("vantrel render VtSweep --set VolumeOut=-6"), (Replies{"-6%", "-6dB"}));
  EXPECT_EQ(Complete("vantrel page VtEncoder -o p.png --set Out"), (Replies{"Output\\ Mode="}));
  EXPECT_EQ(Complete("vantrel render VtEncoder --set Output\\ Mode=S"), (Replies{"Side\\ only\\ \\(Right\\ Channel\\)"}));
}
}  // namespace
