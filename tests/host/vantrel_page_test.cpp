// vantrel page and vantrel edit end to end: the real program drawing every plug-in's page
// into a PNG, its errors, and a page edited in a window under a private X server, whose
// saved settings and recorded automation are then rendered.
#include <cairo.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "tests/support/vantrel_session.h"
#include "tests/support/xvfb_display.h"

extern char** environ;

namespace {

using VantrelPage = VantrelSession;

struct Image {
  int width = 0, height = 0;
  cairo_surface_t* surface = nullptr;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  explicit Image(const std::string& path) {
    surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
      width = cairo_image_surface_get_width(surface);
      height = cairo_image_surface_get_height(surface);
    }
  }
  ~Image() { cairo_surface_destroy(surface); }
  // 0xRRGGBB of the pixel.
  std::uint32_t At(int x, int y) const {
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    std::uint32_t pixel;
    std::memcpy(&pixel, row + 4 * x, 4);
    return pixel & 0xFFFFFF;
  }
};

// The dialog's size in pixels: 1.5 px across and 1.625 px down per dialog unit, times the scale.
int Across(double units, double scale) { return static_cast<int>(std::ceil(units * 1.5 * scale)); }
int Down(double units, double scale) { return static_cast<int>(std::ceil(units * 1.625 * scale)); }

constexpr std::uint32_t kOrange = 0xE56B32, kBlue = 0x23ABE5, kGrey = 0xD0D0D0;

struct Spot {
  double x, y;  // dialog units: a spot of a panel's body that no control covers
  std::uint32_t colour;
};
struct PageCase {
  const char* library;
  int widthUnits, heightUnits;
  std::vector<Spot> spots;
};

TEST_F(VantrelPage, EachPageIsDrawnAtItsDialogSizeAndScaleWithItsPanels) {
  const PageCase pages[] = {
      {"VtBandDrive", 416, 208, {{6, 100, kOrange}, {113, 100, kBlue}}},
      {"VtSweep", 241, 188, {{6, 100, kBlue}, {162, 100, kOrange}}},
      {"VtCrackle", 167, 182, {{7, 100, kBlue}, {87, 100, kOrange}}},
      {"VtCrusher", 259, 183, {{6, 100, kBlue}, {90, 100, kOrange}}},
      {"VtDrive", 374, 183, {{6, 100, kOrange}, {79, 100, 0x23ADE5}}},  // its own blue, 35, 173, 229
      {"VtDecoder", 204, 76, {}},
      {"VtEncoder", 232, 105, {}},
      {"VtEcho", 352, 313, {{6, 60, kOrange}, {106, 200, kGrey}}},
      {"VtChopper", 458, 273, {{6, 240, kOrange}, {300, 69, kBlue}}},
      {"VtRinger", 374, 239, {{228, 100, kOrange}, {6, 100, kBlue}}},
  };
  for (const PageCase& page : pages) {
    for (const double scale : {1.0, 2.0}) {
      SCOPED_TRACE(std::string(page.library) + " at scale " + std::to_string(scale));
      const std::string name = std::string(page.library) + ".png";
      const RunResult run = Run({"page", page.library, "-o", name, "--scale", scale == 1.0 ? "1" : "2"});
      ASSERT_EQ(run.exitCode, 0) << Describe(run);
      const Image image(Path(name));
      ASSERT_NE(image.width, 0) << "not a PNG";
      EXPECT_EQ(image.width, Across(page.widthUnits, scale));
      EXPECT_EQ(image.height, Down(page.heightUnits, scale));
      for (const Spot& spot : page.spots) {
        EXPECT_EQ(image.At(Across(spot.x, scale), Down(spot.y, scale)), spot.colour) << spot.x << ", " << spot.y;
      }
    }
  }
}

TEST_F(VantrelPage, TheFilterPageShowsItsPanelsAndTheValuesSetBeforeDrawing) {
  ASSERT_EQ(Run({"page", "VtSweep", "-o", "default.png"}).exitCode, 0);
  const RunResult top = Run({"page", "VtSweep", "-o", "top.png", "--set", "CutoffLevel=20000"});
  ASSERT_EQ(top.exitCode, 0) << Describe(top);
  const Image image(Path("default.png"));
  // The slider's thumb moved from the middle to the top, and only the cutoff panel changed.
  const Image moved(Path("top.png"));
  int changedInCutoff = 0, changedElsewhere = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.At(x, y) == moved.At(x, y)) continue;
      (x < Across(79, 1) ? changedInCutoff : changedElsewhere)++;
    }
  }
  EXPECT_GT(changedInCutoff, 100);
  EXPECT_EQ(changedElsewhere, 0);
}

TEST_F(VantrelPage, RefusesWhatItCannotDrawWithOneLineAndLeavesNoFile) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"page", "VtSweep", "-o", "x.png", "--scale", "0.1"}, "--scale: 0.1 is not a factor from 0.5 to 8"},
      {{"page", "VtSweep", "-o", "x.png", "--set", "Resonance=500"}, "Resonance"},
      {{"page", "VtSweep", "-o", "x.png", "--preset", "missing.preset"}, "missing.preset"},
      {{"page", "NoSuchPlugin", "-o", "x.png"}, "NoSuchPlugin"},
      {{"page", "VtSweep", "-o", "no-folder/x.png"}, "no-folder/x.png"},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.args.back());
    const RunResult run = Run(entry.args);
    EXPECT_EQ(run.exitCode, 2) << Describe(run);
    EXPECT_NE(run.err.find(entry.message), std::string::npos) << Describe(run);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << Describe(run);
    EXPECT_TRUE(Listing().empty()) << Describe(run);
  }
}

TEST_F(VantrelPage, EditWithoutADisplaySaysSoAndSavesNothing) {
  const std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
  ::unsetenv("DISPLAY");
  const RunResult run = Run({"edit", "VtSweep", "--save-preset", "p.preset"});
  if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
  EXPECT_EQ(run.exitCode, 2) << Describe(run);
  EXPECT_NE(run.err.find("vantrel: edit: cannot open display"), std::string::npos) << Describe(run);
  EXPECT_TRUE(Listing().empty());
}

// The drawing libraries (cairo, pango, X11) are loaded by the first page drawn, never by a
// render, though every plug-in carries its page.
TEST_F(VantrelPage, OnlyAPageLoadsTheDrawingLibraries) {
  WriteAudio("in.wav", std::vector<float>(2 * 4410, 0.25f));
  ::setenv("LD_DEBUG", "libs", 1);
  const RunResult render = Run({"render", "VtSweep", "-i", "in.wav", "-o", "out.wav"});
  const RunResult page = Run({"page", "VtSweep", "-o", "page.png"});
  ::unsetenv("LD_DEBUG");
  ASSERT_EQ(render.exitCode, 0) << Describe(render);
  ASSERT_EQ(page.exitCode, 0) << Describe(page);
  // The loader's trace names each library it initialises: "calling init: <path>".
  const auto loads = [](const RunResult& run, const std::string& library) {
    return run.err.find("calling init: ") != std::string::npos && run.err.find("/" + library) != std::string::npos;
  };
  for (const char* library : {"libVtFormsX11.so", "libcairo.so", "libpango-1.0.so", "libX11.so"}) {
    EXPECT_FALSE(loads(render, library)) << library;
  }
  EXPECT_TRUE(loads(page, "libVtFormsX11.so"));
  EXPECT_TRUE(loads(page, "libcairo.so"));
}

// ---------------------------------------------------------------------------------------
// A page edited in a window

// vantrel started in the background on `display`, waited for with a limit.
class BackgroundVantrel {
 public:
  BackgroundVantrel(const std::vector<std::string>& args, const std::string& display, const std::string& workingDir,
                    const std::string& registry) {
    std::vector<std::string> env = DrawingLeakOptions(std::filesystem::path(registry).parent_path().string(), true);
    env.push_back("DISPLAY=" + display);
    env.push_back("VANTREL_REGISTRY=" + registry);
    for (char** entry = environ; *entry; ++entry) {
      const std::string_view assignment(*entry);
      const std::string_view name = assignment.substr(0, assignment.find('=') + 1);
      if (std::none_of(env.begin(), env.end(), [&](const std::string& ours) { return ours.starts_with(name); })) {
        env.emplace_back(*entry);
      }
    }
    std::vector<std::string> argv{VANTREL_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp, envp;
    for (std::string& arg : argv) argp.push_back(arg.data());
    for (std::string& entry : env) envp.push_back(entry.data());
    argp.push_back(nullptr);
    envp.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(workingDir.c_str()) != 0) ::_exit(126);
      ::execve(argp[0], argp.data(), envp.data());
      ::_exit(127);
    }
  }
  ~BackgroundVantrel() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // The exit status, or -1 when it did not end within `limit`.
  int Wait(std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
};

// In VtSweep's window, after `first` (xdotool commands), the cutoff slider (15, 30, 29 x 133
// units), which starts in the middle at the default 10000, is dragged through the heights
// `to` (pixels from its middle, or a window row when positive), then the window is closed
// and the edit must end.
void DragCutoffAndClose(const XvfbDisplay& display, BackgroundVantrel& edit, const std::string& first,
                        const std::vector<int>& to) {
  int status = 0;
  const std::string window = RunWithDisplay(display.Name(), "xdotool search --sync --limit 1 --name '^VtSweep$'", &status);
  ASSERT_EQ(status, 0) << "the page's window did not appear";
  const std::string x = std::to_string(Across(15, 1) + Across(29, 1) / 2);
  const int middle = Down(30, 1) + Down(133, 1) / 2;
  std::string drag = "xdotool " + first + "mousemove --window " + window + " " + x + " " + std::to_string(middle) +
                     " sleep 0.2 mousedown 1 sleep 0.1";
  for (const int y : to) {
    drag += " mousemove --window " + window + " " + x + " " + std::to_string(y > 0 ? y : middle + y) + " sleep 0.1";
  }
  RunWithDisplay(display.Name(), drag + " sleep 0.1 mouseup 1 sleep 0.3", &status);
  EXPECT_EQ(status, 0);
  RunWithDisplay(display.Name(), "xdotool windowclose " + window, &status);
  ASSERT_EQ(edit.Wait(std::chrono::seconds(20)), 0) << "vantrel edit did not end after its window closed";
}

TEST_F(VantrelPage, ADragInTheWindowSetsTheValueWhichIsSavedAndRecorded) {
  if (!XvfbDisplay::Installed()) GTEST_SKIP() << "Xvfb is not installed: the window test cannot run";
  const XvfbDisplay display;
  ASSERT_TRUE(display.Running()) << display.Error();

  BackgroundVantrel edit({"edit", "VtSweep", "--scale", "1", "--save-preset", "dragged.preset", "--record", "drag.json"},
                         display.Name(), files_.string(), registry_);
  // The cutoff slider's thumb dragged far above the top, where the slider holds its maximum.
  ASSERT_NO_FATAL_FAILURE(DragCutoffAndClose(display, edit, "", {-60, 2}));

  // The saved settings render as the top value does, bit for bit.
  std::vector<float> tone(2 * 4410);
  for (std::size_t n = 0; n < tone.size(); ++n) tone[n] = 0.5f * std::sin(0.05f * static_cast<float>(n));
  WriteAudio("in.wav", tone);
  const Audio saved = Render({"VtSweep", "-i", "in.wav", "-o", "saved.wav", "--preset", "dragged.preset"}, "saved.wav");
  const Audio top = Render({"VtSweep", "-i", "in.wav", "-o", "top.wav", "--set", "CutoffLevel=20000"}, "top.wav");
  EXPECT_TRUE(SameBits(saved.samples, top.samples));

  // The recording holds the drag's values, ending at the top, and renders.
  const std::string recorded = ReadBytes(Path("drag.json"));
  EXPECT_NE(recorded.find("\"param\": \"CutoffLevel\""), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("\"to\": 20000.0"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("\"curve\": \"jump\""), std::string::npos) << recorded;
  const Audio played = Render({"VtSweep", "-i", "in.wav", "-o", "played.wav", "--automation", "drag.json"}, "played.wav");
  EXPECT_EQ(played.samples.size(), tone.size());
}

// `edit -i` plays the file round and round while the page is open (here on the null device,
// which takes it in real time), and a move made on the third round is recorded at its
// position in the file, not at the time since the window opened.
TEST_F(VantrelPage, EditPlaysTheFileInALoopAndRecordsMovesAtTheirPositionsInIt) {
  if (!XvfbDisplay::Installed()) GTEST_SKIP() << "Xvfb is not installed: the window test cannot run";
  const XvfbDisplay display;
  ASSERT_TRUE(display.Running()) << display.Error();
  std::vector<float> tone(2 * 22050);  // half a second
  for (std::size_t n = 0; n < tone.size(); ++n) tone[n] = 0.5f * std::sin(0.05f * static_cast<float>(n));
  WriteAudio("tone.wav", tone);

  BackgroundVantrel edit({"edit", "VtSweep", "-i", "tone.wav", "--device", "null", "--scale", "1", "--record", "moves.json"},
                         display.Name(), files_.string(), registry_);
  ASSERT_NO_FATAL_FAILURE(DragCutoffAndClose(display, edit, "sleep 1.2 ", {-40}));

  const std::string recorded = ReadBytes(Path("moves.json"));
  ASSERT_NE(recorded.find("\"param\": \"CutoffLevel\""), std::string::npos) << recorded;
  int times = 0;
  for (std::size_t at = recorded.find("\"start\": "); at != std::string::npos; at = recorded.find("\"start\": ", at + 1)) {
    const double start = std::stod(recorded.substr(at + 9));
    EXPECT_GE(start, 0.0) << recorded;
    EXPECT_LT(start, 0.5) << recorded;
    ++times;
  }
  EXPECT_GT(times, 0) << recorded;
  const Audio played = Render({"VtSweep", "-i", "tone.wav", "-o", "played.wav", "--automation", "moves.json"}, "played.wav");
  EXPECT_EQ(played.samples.size(), tone.size());
}

}  // namespace
