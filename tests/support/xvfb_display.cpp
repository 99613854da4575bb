/*
 * Starts a private Xvfb server on a free display number, owns its process until destruction, and
 * runs shell commands against a display. The constructor tries up to 50 numbers between 100 and
 * 899. It forks Xvfb on the first number that has neither a lock file nor a socket, then waits for
 * the socket to appear. Success sets pid_ and name_; otherwise error_ says why.
 */
#include "tests/support/xvfb_display.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {
constexpr const char* kXvfb = "/usr/bin/Xvfb";

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}
}  // namespace

bool XvfbDisplay::Installed() { return Exists(kXvfb); }

XvfbDisplay::XvfbDisplay() {
  if (!Installed()) {
    error_ = "Xvfb is not installed (scripts/install-deps installs it)";
    return;
  }
  // A display whose lock and socket no server holds; the process id spreads parallel
  // test processes apart.
  for (int attempt = 0; attempt < 50 && name_.empty(); ++attempt) {
    // With pid 4321, attempt 0 gives 100 + 4321 % 800 = 421, and each retry moves 7 further on.
    const int number = 100 + (static_cast<int>(::getpid()) + attempt * 7) % 800;
    const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    if (Exists(lock) || Exists(socket)) continue;
    const std::string display = ":" + std::to_string(number);
    const pid_t pid = ::fork();
    // A failed fork ends the search, so error_ reports that no display started.
    if (pid < 0) break;
    if (pid == 0) {
      // Only async-signal-safe calls between fork and exec.
      const int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) {
        ::dup2(null, 1);
        ::dup2(null, 2);
      }
      ::execl(kXvfb, "Xvfb", display.c_str(), "-screen", "0", "1280x1024x24", "-dpi", "96", "-nolisten", "tcp",
              "-noreset", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Ready when its socket appears; gone when it exits (another server won the number).
    for (int wait = 0; wait < 200; ++wait) {
      if (Exists(socket)) {
        pid_ = pid;
        name_ = display;
        return;
      }
      int status = 0;
      // Reaping an exited child ends the wait early instead of letting it run the full 200 × 25
      // ms, about five seconds.
      if (::waitpid(pid, &status, WNOHANG) == pid) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  error_ = "Xvfb did not start on any free display";
}

XvfbDisplay::~XvfbDisplay() {
  // No server to stop when the constructor found no display.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

std::string RunWithDisplay(const std::string& display, const std::string& command, int* status) {
  const std::string line = "DISPLAY=" + display + " " + command;
  FILE* pipe = ::popen(line.c_str(), "r");
  std::string out;
  if (!pipe) {
    if (status) *status = -1;
    return out;
  }
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  // The whole output is read before pclose, which waits for the shell to exit.
  const int result = ::pclose(pipe);
  // -1 stands for a failed popen or a command ended by a signal.
  if (status) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}
