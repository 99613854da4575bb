// The Windows build's pages under Wine, on a virtual screen: page_client (page_client.cpp)
// shows each plug-in's page in the system's property frame, and the page on the screen must
// be vantrel's page of the same settings: the same size, every panel in its colour (and at
// 144 dpi, vantrel's page at 1.5 times). Then a mouse drag on a slider, a key on it and a
// click on a check box, sent as a user's input to the screen, must reach the plug-in and the
// host's edit sink, in the system's frame and in a frame of the client's own, whose page site
// must hear the page call itself dirty.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "filter/dialog.h"
#include "forms/dialog_template.h"
#include "forms/theme.h"
#include "tests/support/xvfb_display.h"
#include "tests/windows/wine_session.h"

// Last: Xlib's macros (None, Status) would rename what the headers above declare.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fs = std::filesystem;

namespace {

const char* const kLibraries[] = {"VtSweep",   "VtDrive",   "VtBandDrive", "VtCrackle", "VtCrusher",
                                  "VtEncoder", "VtDecoder", "VtEcho",      "VtChopper", "VtRinger"};

// Pixels as 0xRRGGBB, row by row.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

Picture ReadPng(const fs::path& path) {
  Picture picture;
  cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
    picture.width = cairo_image_surface_get_width(image);
    picture.height = cairo_image_surface_get_height(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        picture.pixels.push_back(*reinterpret_cast<const std::uint32_t*>(data + y * stride + 4 * x) & 0xFFFFFF);
      }
    }
  }
  cairo_surface_destroy(image);
  return picture;
}

// What the screen shows in a rectangle.
Picture Screenshot(const std::string& display, int left, int top, int width, int height) {
  Picture picture;
  Display* connection = XOpenDisplay(display.c_str());
  if (!connection) return picture;
  XImage* image = XGetImage(connection, DefaultRootWindow(connection), left, top, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image) {
    picture.width = width;
    picture.height = height;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) picture.pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
    }
    XDestroyImage(image);
  }
  XCloseDisplay(connection);
  return picture;
}

std::uint32_t Rgb(forms::Colour colour) { return (colour.r << 16) | (colour.g << 8) | colour.b; }

// The colours of the pages' panels (orange, blue, the distortion's blue, grey) and of the
// dialog's face.
bool PanelColour(std::uint32_t pixel) {
  for (const forms::Colour colour : {forms::Colour{229, 107, 50}, forms::Colour{35, 171, 229},
                                     forms::Colour{35, 173, 229}, forms::Colour{208, 208, 208}, forms::theme::kFace}) {
    if (pixel == Rgb(colour)) return true;
  }
  return false;
}

// Every 3rd pixel of vantrel's page that lies inside a panel (its 5 x 5 neighbourhood all
// one panel colour, away from edges, text and controls) must show that colour on the
// screen: the panels are where they are and as they are, whatever the two systems' edges
// do. The faces differ (Tahoma is wider than the DejaVu face Linux draws it with, and a
// long label may wrap elsewhere), so 2 % of the probes may fall on a glyph.
::testing::AssertionResult SamePanels(const Picture& expected, const Picture& shown) {
  if (shown.width != expected.width || shown.height != expected.height) {
    return ::testing::AssertionFailure() << "the page is " << shown.width << " x " << shown.height << ", vantrel's "
                                         << expected.width << " x " << expected.height;
  }
  int probed = 0, differing = 0;
  std::ostringstream first;
  for (int y = 2; y + 2 < expected.height; y += 3) {
    for (int x = 2; x + 2 < expected.width; x += 3) {
      const std::uint32_t colour = expected.At(x, y);
      if (!PanelColour(colour)) continue;
      bool inside = true;
      for (int dy = -2; dy <= 2 && inside; ++dy) {
        for (int dx = -2; dx <= 2 && inside; ++dx) inside = expected.At(x + dx, y + dy) == colour;
      }
      if (!inside) continue;
      ++probed;
      if (shown.At(x, y) != colour) {
        if (differing++ == 0) {
          first << std::hex << "at " << std::dec << x << ", " << y << std::hex << ": 0x" << shown.At(x, y)
                << " for 0x" << colour;
        }
      }
    }
  }
  if (probed < 100) return ::testing::AssertionFailure() << "only " << probed << " panel pixels to probe";
  if (differing * 50 > probed) {
    return ::testing::AssertionFailure() << differing << " of " << probed << " panel pixels differ, first "
                                         << first.str();
  }
  return ::testing::AssertionSuccess();
}

// What page_client reports while a page is shown.
struct PageStatus {
  int left = 0, top = 0, width = 0, height = 0;
  std::string state;  // "apply" or "dirty"
  int on = 0;
};

class WindowsPages : public WineSession {
 protected:
  void SetUp() override {
    WineSession::SetUp();
    if (!XvfbDisplay::Installed()) GTEST_SKIP() << "Xvfb is not installed (make test installs it)";
    ASSERT_TRUE(fs::exists(WindowsBuild() / "bin" / "page_client.exe"))
        << "no Windows build in " << WindowsBuild() << ": make test-windows builds it";
    screen_ = std::make_unique<XvfbDisplay>();
    ASSERT_TRUE(screen_->Running()) << screen_->Error();
    display_ = screen_->Name();
  }

  // page_client running in the background until Close.
  void Start(const char* library, const std::vector<std::string>& settings, bool ownFrame) {
    fs::remove(Path("status.txt"));
    fs::remove(Path("status.txt.close"));
    std::vector<std::string> args{(WindowsBuild() / "bin" / "page_client.exe").string()};
    if (ownFrame) args.push_back("--own-frame");
    args.push_back(FilterClass(library).first);
    args.push_back(WinePath(Path("status.txt")));
    args.insert(args.end(), settings.begin(), settings.end());
    client_ = std::async(std::launch::async,
                         [this, args] { return Wine(args, &clientLog_, "client.log"); });
  }

  // The client's status once `ready` holds for it (within 60 s).
  template <class Ready>
  bool WaitFor(Ready ready, PageStatus* status) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < give_up) {
      std::istringstream lines(ReadBytes(Path("status.txt")));
      std::string word;
      PageStatus read;
      const bool complete = lines >> word && word == "page" &&
                            lines >> read.left >> read.top >> read.width >> read.height >> read.state >> read.on;
      if (complete) {
        *status = read;
        if (ready(read)) return true;
      }
      if (client_.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready) return false;
    }
    return false;
  }

  // Waits until the client shows `library`'s page as vantrel draws it with `settings` at
  // `scale`: the window reaches the screen before its first paint, and its values a refresh
  // later.
  ::testing::AssertionResult ShownAsVantrelDrawsIt(const char* library, const std::vector<std::string>& settings,
                                                   PageStatus* status, const char* scale = "1") {
    std::vector<std::string> args{"page", library, "-o", "page.png", "--scale", scale};
    for (const std::string& setting : settings) args.insert(args.end(), {"--set", setting});
    const RunResult page = Run(args);
    if (page.exitCode != 0) return ::testing::AssertionFailure() << Describe(page);
    const Picture expected = ReadPng(Path("page.png"));
    if (!WaitFor([](const PageStatus&) { return true; }, status)) {
      return ::testing::AssertionFailure() << "the page never reached the screen";
    }
    ::testing::AssertionResult same = ::testing::AssertionFailure();
    for (int attempt = 0; attempt < 50 && !same; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const Picture shown = Screenshot(screen_->Name(), status->left, status->top, status->width, status->height);
      same = SamePanels(expected, shown);
    }
    return same;
  }

  // Closes the page; the client's exit status, its output in `log`.
  int Close(std::string* log) {
    WriteText("status.txt.close", "");
    const int status = client_.get();
    *log = clientLog_;
    return status;
  }

  void Input(const std::string& xdotool) {
    int status = -1;
    RunWithDisplay(screen_->Name(), "xdotool " + xdotool, &status);
    ASSERT_EQ(status, 0) << xdotool;
  }

  std::unique_ptr<XvfbDisplay> screen_;
  std::future<int> client_;
  std::string clientLog_;
};

TEST_F(WindowsPages, EveryPageShowsInTheSystemsFrameAsVantrelDrawsItAndItsEditsReachThePluginTheHostAndTheSite) {
  std::string log;
  for (const char* library : kLibraries) {
    ASSERT_EQ(Wine({"regsvr32", "/s", WinePath(Library(library))}, &log), 0) << library << "\n" << log;
  }

  for (const char* library : kLibraries) {
    SCOPED_TRACE(library);
    Start(library, {}, false);
    PageStatus status;
    const ::testing::AssertionResult shown = ShownAsVantrelDrawsIt(library, {}, &status);
    ASSERT_EQ(Close(&log), 0) << log;
    EXPECT_TRUE(shown);
  }

  // The resonance slider at its middle; a drag up from there, then a click on Enabled.
  forms::PixelRect resonance{}, enabled{};
  for (const forms::ControlTemplate& control : filter::kPageDialog.controls) {
    const forms::PixelRect rect = forms::DialogUnitsToPixels(control.x, control.y, control.width, control.height);
    if (control.id == filter::kResonanceSliderId) resonance = rect;
    if (control.id == filter::kEnabledBoxId) enabled = rect;
  }
  for (const bool ownFrame : {false, true}) {
    SCOPED_TRACE(ownFrame ? "in the client's own frame" : "in the system's frame");
    Start("VtSweep", {"2=50"}, ownFrame);
    PageStatus status;
    const ::testing::AssertionResult shown = ShownAsVantrelDrawsIt("VtSweep", {"2=50"}, &status);
    if (!shown) {
      Close(&log);
      FAIL() << shown.message() << "\n" << log;
    }
    EXPECT_EQ(status.on, 0) << "dirty before any edit";
    const int x = status.left + static_cast<int>(resonance.x + 0.45 * resonance.width);
    const int y = status.top + static_cast<int>(resonance.y + resonance.height / 2);
    Input("mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1 mousemove " +
          std::to_string(x) + " " + std::to_string(y - 20) + " mousemove " + std::to_string(x) + " " +
          std::to_string(y - 40) + " mouseup 1");
    // The slider has the keyboard now: Page Down moves it a page down, to a lower value.
    Input("key Next");
    Input("mousemove " + std::to_string(status.left + static_cast<int>(enabled.x + 8)) + " " +
          std::to_string(status.top + static_cast<int>(enabled.y + enabled.height / 2)) + " click 1");
    // The system's frame here is Wine's, which ignores a page's status changes (its Apply
    // button stays as it was): only the own frame's site can tell.
    if (ownFrame) {
      EXPECT_TRUE(WaitFor([](const PageStatus& s) { return s.on == 1; }, &status)) << "never dirty";
    }
    ASSERT_EQ(Close(&log), 0) << log;

    std::istringstream lines(log);
    std::string line;
    float resonanceValue = -1, enabledValue = -1;
    std::vector<std::string> edits;
    std::vector<float> resonanceChanges;
    while (std::getline(lines, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      unsigned index = 0;
      float value = 0;
      if (std::sscanf(line.c_str(), "param %u %f", &index, &value) == 2) {
        if (index == 2) resonanceValue = value;
        if (index == 0) enabledValue = value;
        continue;
      }
      edits.push_back(line);
      if (std::sscanf(line.c_str(), "change %u %f", &index, &value) == 2 && index == 2) {
        resonanceChanges.push_back(value);
      }
    }
    // Dragged up from 50, then a page down by key; the plug-in holds the last edit.
    ASSERT_GE(resonanceChanges.size(), 2u) << log;
    EXPECT_GT(resonanceChanges[resonanceChanges.size() - 2], 50) << log;
    EXPECT_LT(resonanceChanges.back(), resonanceChanges[resonanceChanges.size() - 2]) << log;
    EXPECT_EQ(resonanceValue, resonanceChanges.back()) << log;
    EXPECT_EQ(enabledValue, 0) << log;
    const auto has = [&edits](const std::string& start) {
      return std::any_of(edits.begin(), edits.end(), [&](const std::string& e) { return e.rfind(start, 0) == 0; });
    };
    EXPECT_TRUE(has("begin 2") && has("change 2 ") && has("end 2")) << log;
    EXPECT_TRUE(has("change 0 0")) << log;
  }

  // At 144 dpi the page is drawn at 1.5 times its size, as vantrel page --scale 1.5 draws it.
  const std::vector<std::string> highDpi{"reg",       "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t",
                                         "REG_DWORD", "/d",  "144",                           "/f"};
  ASSERT_EQ(Wine(highDpi, &log), 0) << log;
  Start("VtSweep", {}, false);
  PageStatus status;
  const ::testing::AssertionResult shown = ShownAsVantrelDrawsIt("VtSweep", {}, &status, "1.5");
  ASSERT_EQ(Close(&log), 0) << log;
  EXPECT_TRUE(shown) << "at 144 dpi";
}

}  // namespace
