#include "tests/support/vantrel_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace fs = std::filesystem;

fs::path PluginFolder() { return fs::path(VANTREL_BINARY).parent_path().parent_path() / "plugins"; }

// fork and exec rather than a shell, so arguments with spaces, '+' or quotes arrive as
// written; stdin is /dev/null (or a pipe fed `input`) and stderr a pipe, so the program
// never sees a terminal. A file size limit (bytes, 0 for none) makes writes fail part way,
// as a full disk would.
RunResult RunVantrel(const std::vector<std::string>& args, const fs::path& workingDir, const std::string& registry,
                     rlim_t fileSizeLimit, const StandardInput* input, bool checkLeaks) {
  RunResult result;
  std::vector<std::string> argStrings{VANTREL_BINARY};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);

  std::vector<std::string> envStrings = DrawingLeakOptions(fs::path(registry).parent_path().string(), false);
  std::string asanOptions = "ASAN_OPTIONS=";
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "ASAN_OPTIONS=", 13) == 0) {
      asanOptions = std::string(*entry) + ":";
    } else if (std::strncmp(*entry, "VANTREL_REGISTRY=", 17) != 0 && std::strncmp(*entry, "LSAN_OPTIONS=", 13) != 0) {
      envStrings.emplace_back(*entry);
    }
  }
  if (!checkLeaks) asanOptions += "detect_leaks=0";
  if (asanOptions.back() == ':') asanOptions.pop_back();
  if (asanOptions != "ASAN_OPTIONS=") envStrings.push_back(asanOptions);
  envStrings.push_back("VANTREL_REGISTRY=" + registry);
  std::vector<char*> envp;
  for (std::string& entry : envStrings) envp.push_back(entry.data());
  envp.push_back(nullptr);

  const std::string dir = workingDir.string();
  int outPipe[2];
  int errPipe[2];
  int inPipe[2] = {-1, -1};
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0 ||
      (input != nullptr && ::pipe2(inPipe, O_CLOEXEC) != 0)) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return result;
  }
  // A run that stops reading early must fail the write, not end the test.
  if (input != nullptr) ::signal(SIGPIPE, SIG_IGN);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    const int stdinFd = input != nullptr ? inPipe[0] : ::open("/dev/null", O_RDONLY);
    if (stdinFd < 0 || ::dup2(stdinFd, 0) < 0 || ::dup2(outPipe[1], 1) < 0 || ::dup2(errPipe[1], 2) < 0 ||
        ::chdir(dir.c_str()) != 0) {
      ::_exit(126);
    }
    // The run gets the signals' default actions, whatever this process ignores or blocks.
    sigset_t none;
    sigemptyset(&none);
    if (::signal(SIGINT, SIG_DFL) == SIG_ERR || ::signal(SIGTERM, SIG_DFL) == SIG_ERR ||
        ::signal(SIGPIPE, SIG_DFL) == SIG_ERR || ::sigprocmask(SIG_SETMASK, &none, nullptr) != 0) {
      ::_exit(126);
    }
    if (fileSizeLimit != 0) {
      // Ignored, the signal turns into a failing write the program must report.
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      if (::sigaction(SIGXFSZ, &ignore, nullptr) != 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (input != nullptr) {
    ::close(inPipe[0]);
    ::fcntl(inPipe[1], F_SETFL, O_NONBLOCK);
  }
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    if (input != nullptr) ::close(inPipe[1]);
    return result;
  }
  // The pipes drained and fed together, so a chatty stderr cannot block the program's
  // stdout, nor its stdout our writing of its stdin.
  pollfd fds[3] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}, {inPipe[1], POLLOUT, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  std::size_t fed = 0;
  bool signalled = false;
  int open = 2;
  while (open > 0) {
    if (::poll(fds, fds[2].fd >= 0 ? 3 : 2, -1) < 0) {
      if (errno == EINTR) continue;
      ADD_FAILURE() << "poll: " << std::strerror(errno);
      break;
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      const ssize_t put = ::write(fds[2].fd, input->bytes.data() + fed, input->bytes.size() - fed);
      if (put > 0) fed += static_cast<std::size_t>(put);
      if (fed == input->bytes.size() && input->signal != 0) {
        ::kill(pid, input->signal);  // the pipe stays open: the run must not see its end first
        signalled = true;
        fds[2].fd = -1;
      } else if (fed == input->bytes.size() || (put < 0 && errno != EAGAIN && errno != EINTR)) {
        ::close(fds[2].fd);
        fds[2].fd = -1;
      }
    }
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(fds[k].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[k]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(fds[k].fd);
        fds[k].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) ::close(fd.fd);
  }
  if (signalled) ::close(inPipe[1]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      ADD_FAILURE() << "waitpid: " << std::strerror(errno);
      return result;
    }
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string WithoutLevelReports(const std::string& err) {
  std::string kept;
  for (std::size_t from = 0; from < err.size();) {
    const std::size_t end = std::min(err.find('\n', from), err.size() - 1) + 1;
    const std::string line = err.substr(from, end - from);
    const bool levels = line.find(" beyond full scale, peak ") != std::string::npos ||
                        line.find(" not a finite number (") != std::string::npos;
    if (!levels) kept += line;
    from = end;
  }
  return kept;
}

std::string Describe(const RunResult& run) {
  return "exit " + std::to_string(run.exitCode) + "\n--- stdout:\n" + run.out + "--- stderr:\n" + run.err;
}

std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// Bit for bit: distinguishes -0 from +0, keeps denormals and not-a-numbers apart.
::testing::AssertionResult SameBits(const std::vector<float>& actual, const std::vector<float>& expected,
                                    std::size_t from, std::size_t to) {
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure() << actual.size() << " samples, expected " << expected.size();
  }
  to = std::min(to, actual.size());
  std::size_t wrong = 0;
  std::size_t first = 0;
  for (std::size_t i = from; i < to; ++i) {
    if (Bits(actual[i]) != Bits(expected[i]) && wrong++ == 0) first = i;
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  char line[256];
  std::snprintf(line, sizeof line,
                "%zu samples differ; first at sample %zu (frame %zu, channel %zu): %.9g (0x%08X), expected %.9g (0x%08X)",
                wrong, first, first / 2, first % 2, actual[first], Bits(actual[first]), expected[first],
                Bits(expected[first]));
  return ::testing::AssertionFailure() << line;
}

std::vector<std::string> DrawingLeakOptions(const std::string& scratchFolder, bool window) {
  const std::string file = scratchFolder + "/drawing-leaks.supp";
  std::ofstream(file) << "leak:libfontconfig.so\nleak:cairo_xlib_surface_create\n";
  // Quietly: the runs' standard error is what the tests read.
  std::vector<std::string> options{"LSAN_OPTIONS=print_suppressions=0:suppressions=" + file};
  // The window's match lies inside cairo, which has no frame pointers for the fast unwinder.
  if (window) options.push_back("ASAN_OPTIONS=fast_unwind_on_malloc=0");
  return options;
}
