// A private X server for the window tests: Xvfb on a display number no other server
// holds, started with the test and stopped with it. Tests that need it skip (loudly) only
// when Xvfb is not installed.
#pragma once

#include <sys/types.h>

#include <string>

class XvfbDisplay {
 public:
  // Starts Xvfb (a 1280 x 1024 screen at 96 dpi) and waits until it takes connections.
  XvfbDisplay();
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  static bool Installed();
  bool Running() const { return pid_ > 0 && !name_.empty(); }
  // ":N", for DISPLAY.
  const std::string& Name() const { return name_; }
  // Why it is not running.
  const std::string& Error() const { return error_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
  std::string error_;
};

// Runs a shell command with DISPLAY set to `display`; its standard output, trimmed.
// `status` receives the exit status.
std::string RunWithDisplay(const std::string& display, const std::string& command, int* status);

