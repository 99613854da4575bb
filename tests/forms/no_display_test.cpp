// Without an X display: the window backend says so and the screen scale is 1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "forms/window.h"
#include "tests/forms/recording_handler.h"

namespace {

// Removes DISPLAY for one test and puts it back.
class NoDisplay {
 public:
  NoDisplay() {
    if (const char* display = std::getenv("DISPLAY")) saved_ = display;
    unsetenv("DISPLAY");
  }
  ~NoDisplay() {
    if (saved_) setenv("DISPLAY", saved_->c_str(), 1);
  }

 private:
  std::optional<std::string> saved_;
};

constexpr forms::ControlTemplate kOne[] = {{1, forms::ControlKind::kLabel, "x", 0, 0, 10, 8}};
constexpr forms::DialogTemplate kTiny{40, 20, kOne};

TEST(NoDisplay, OpeningAWindowFailsWithAClearErrorAndTheScaleIsOne) {
  NoDisplay noDisplay;
  forms_test::RecordingHandler handler;
  const auto dialog = forms::Dialog::Create(kTiny, handler);
  std::string error;
  EXPECT_EQ(forms::Window::Open(*dialog, "Page", 1.0, &error), nullptr);
  EXPECT_EQ(error.rfind("cannot open display", 0), 0u) << error;
  EXPECT_EQ(forms::ScreenScale(), 1.0);
}

}  // namespace
