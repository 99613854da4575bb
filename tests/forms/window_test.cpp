// The X11 window on a virtual screen: Xvfb at 192 dpi (so the window opens at scale 2),
// real input from xdotool, and the dialog must see it where the user pointed. The test
// starts and stops its own server; it is skipped only where Xvfb is not installed.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "forms/window.h"
#include "tests/forms/recording_handler.h"
#include "tests/forms/window_manager.h"

extern char** environ;

namespace {

using forms::ControlKind;

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Runs a program to its end; its exit status, and what it printed in `out`.
int RunProgram(const std::vector<std::string>& args, std::string* out = nullptr) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string output;
  char buffer[256];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (out) *out = output;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A virtual X server on a display number it picks itself (-displayfd), for one test.
class VirtualScreen {
 public:
  ~VirtualScreen() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (savedDisplay_) {
      setenv("DISPLAY", savedDisplay_->c_str(), 1);
    } else {
      unsetenv("DISPLAY");
    }
  }

  // Starts the server and points DISPLAY at it; false with `why` when it does not start.
  bool Start(std::string* why) {
    if (const char* display = std::getenv("DISPLAY")) savedDisplay_ = display;
    int fds[2];
    if (pipe(fds) != 0) return *why = "pipe failed", false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args{"Xvfb", "-displayfd", fd, "-screen", "0", "1024x768x24", "-dpi", "192",
                                  "-nolisten", "tcp",
                                  // No reset when the last client leaves: the next one
                                  // would find the server restarting.
                                  "-noreset"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
      close(fds[0]);
      pid_ = 0;
      return *why = "cannot start Xvfb", false;
    }
    // The server writes its display number once it accepts connections.
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&ready, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return *why = "Xvfb did not report a display", false;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
  }

 private:
  pid_t pid_ = 0;
  std::optional<std::string> savedDisplay_;
};

constexpr int kSlider = 1, kCheck = 2, kEdit = 3, kClose = 9;
constexpr forms::ControlTemplate kControls[] = {
    {kSlider, ControlKind::kSlider, "", 4, 4, 29, 100},
    {kCheck, ControlKind::kCheckBox, "Enabled", 40, 4, 50, 12},
    {kEdit, ControlKind::kEditBox, "", 40, 24, 40, 12, forms::kDigitsOnly | forms::kBorder},
    {kClose, ControlKind::kPushButton, "Close", 40, 44, 40, 14},
};
constexpr forms::DialogTemplate kTinyDialog{100, 110, kControls};

// Closes the window when its Close button is clicked, or when the test gives up.
class ClosingHandler : public forms_test::RecordingHandler {
 public:
  forms::Window* window = nullptr;
  std::atomic<bool> giveUp{false};

  void OnCommand(forms::Dialog& dialog, int controlId, int code) override {
    RecordingHandler::OnCommand(dialog, controlId, code);
    if (controlId == kClose && window) window->Close();
  }
  void OnTimer(forms::Dialog& dialog, int timerId) override {
    ++ticks;
    if (giveUp && window) window->Close();
    (void)dialog, (void)timerId;
  }
  int ticks = 0;
};

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs xvfb)";
    ASSERT_TRUE(OnPath("xdotool")) << "xdotool is not installed (scripts/install-deps installs it)";
    std::string why;
    ASSERT_TRUE(screen.Start(&why)) << why;
  }

  VirtualScreen screen;
};

// Where a point of the dialog (pixels at scale 1) is in the window, as xdotool wants it.
std::string At(double pixels, double scale) { return std::to_string(static_cast<int>(pixels * scale + 0.5)); }

TEST_F(WindowTest, TheDialogSeesClicksDragsWheelAndKeysWhereTheUserPointedAndCloses) {
  EXPECT_EQ(forms::ScreenScale(), 2.0);  // 192 dpi

  ClosingHandler handler;
  auto dialog = forms::Dialog::Create(kTinyDialog, handler);
  auto* slider = dialog->Get<forms::ParamSlider>(kSlider);
  slider->SetRange(0, 100);
  slider->listener = &handler;
  const std::string title = "Vantrel forms test " + std::to_string(getpid());
  std::string error;
  auto window = forms::Window::Open(*dialog, title, 0, &error);
  ASSERT_NE(window, nullptr) << error;
  EXPECT_EQ(window->Scale(), 2.0);  // from the screen's DPI
  handler.window = window.get();
  dialog->SetTimer(1, std::chrono::milliseconds(50));

  const double s = window->Scale();
  const forms::PixelRect thumb = slider->ThumbRect();
  const double thumbX = thumb.x + thumb.width / 2, thumbY = thumb.y + thumb.height / 2;
  const forms::Control& check = *dialog->Find(kCheck);
  const forms::Control& edit = *dialog->Find(kEdit);
  const std::vector<std::string> script{
      "xdotool", "search", "--sync", "--onlyvisible", "--name", title, "windowfocus", "%1",
      // Drag the thumb down 30 px, in steps.
      "mousemove", "--sync", "--window", "%1", At(thumbX, s), At(thumbY, s), "mousedown", "1",
      "mousemove", "--sync", "--window", "%1", At(thumbX, s), At(thumbY + 10, s),
      "mousemove", "--sync", "--window", "%1", At(thumbX, s), At(thumbY + 30, s), "mouseup", "1",
      // The wheel, away from the user, over the slider: a line up.
      "click", "4",
      // Tick the box, type into the edit box, then Tab to Close and press Return.
      "mousemove", "--sync", "--window", "%1", At(forms_test::CentreX(check), s), At(forms_test::CentreY(check), s),
      "click", "1",
      "mousemove", "--sync", "--window", "%1", At(forms_test::CentreX(edit), s), At(forms_test::CentreY(edit), s),
      "click", "1", "type", "4x2"};
  // `type` takes every later word as text, so the keys come in a second run.
  const std::vector<std::string> keys{"xdotool", "key", "BackSpace", "Tab", "Return"};
  std::atomic<int> scriptStatus{-2};
  std::string scriptOutput;
  std::thread user([&] {
    const int typed = RunProgram(script, &scriptOutput);
    scriptStatus = typed == 0 ? RunProgram(keys, &scriptOutput) : typed;
    if (scriptStatus != 0) handler.giveUp = true;
  });
  std::atomic<bool> closed{false};
  std::thread deadline([&] {
    // Neither a stuck script nor input that never arrives may hang the suite: a minute
    // for the script, then ten seconds for the window to close.
    for (int i = 0; i < 600 && scriptStatus == -2; ++i) usleep(100000);
    for (int i = 0; i < 100 && !closed; ++i) usleep(100000);
    if (!closed) handler.giveUp = true;
  });
  window->Run();
  closed = true;
  user.join();
  deadline.join();

  ASSERT_EQ(scriptStatus, 0) << "xdotool failed: " << scriptOutput;
  const std::vector<std::string> events = handler.Take();
  EXPECT_FALSE(handler.giveUp) << "the window did not close; the dialog saw: " << testing::PrintToString(events);
  // The drag: start, at least one track, end; then the wheel's line up.
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events[1], "drag-start 1");
  auto dragEnd = std::find(events.begin(), events.end(), "drag-end 1");
  ASSERT_NE(dragEnd, events.end());
  EXPECT_GE(dragEnd - events.begin(), 3);
  EXPECT_THAT(std::vector<std::string>(events.begin() + 2, dragEnd), testing::Each(testing::StartsWith("scroll 1 5 ")));
  EXPECT_THAT(std::vector<std::string>(dragEnd + 1, events.end()),
              testing::ElementsAre(testing::StartsWith("scroll 1 0 "), "command 2 0", "command 3 768",
                                   "command 3 768", "command 3 768", "command 9 0"));
  // Down 30 px of a 100-position slider's travel, then a line back up.
  EXPECT_GT(slider->Position(), 10);
  EXPECT_TRUE(dialog->Get<forms::CheckBox>(kCheck)->Checked());
  EXPECT_EQ(edit.Text(), "4");  // "4x2" types 4 and 2 (x refused), Backspace takes the 2
  EXPECT_EQ(dialog->Focus(), dialog->Find(kClose));
}

TEST_F(WindowTest, RunReturnsWhenTheWindowManagerAsksToCloseTheWindowOfTheGivenSize) {
  ClosingHandler handler;
  auto dialog = forms::Dialog::Create(kTinyDialog, handler);
  const std::string title = "Vantrel close test " + std::to_string(getpid());
  std::string error;
  auto window = forms::Window::Open(*dialog, title, 1.0, &error);
  ASSERT_NE(window, nullptr) << error;
  handler.window = window.get();
  dialog->SetTimer(1, std::chrono::milliseconds(50));

  std::string found, size;
  std::atomic<bool> done{false};
  std::thread wm([&] {
    if (RunProgram({"xdotool", "search", "--sync", "--onlyvisible", "--name", title}, &found) == 0) {
      const unsigned long id = std::strtoul(found.c_str(), nullptr, 10);
      RunProgram({"xdotool", "getwindowgeometry", std::to_string(id)}, &size);
      if (!forms_test::RequestClose(id)) handler.giveUp = true;
    } else {
      handler.giveUp = true;
    }
    done = true;
  });
  std::atomic<bool> closed{false};
  std::thread deadline([&] {
    for (int i = 0; i < 600 && !done; ++i) usleep(100000);
    for (int i = 0; i < 100 && !closed; ++i) usleep(100000);
    if (!closed) handler.giveUp = true;
  });
  window->Run();
  closed = true;
  wm.join();
  deadline.join();
  EXPECT_FALSE(handler.giveUp);
  // 100 x 110 dialog units at scale 1: 150 x 179 pixels (178.75 rounded up).
  EXPECT_THAT(size, testing::HasSubstr("Geometry: 150x179"));
}

}  // namespace
