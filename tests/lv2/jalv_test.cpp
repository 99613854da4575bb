// Every plug-in of the bundle loads in jalv (a live LV2 host) against a JACK server with
// the dummy backend and runs for a second: its ports appear on the server while it runs,
// and jalv ends without an error. The test starts its own server under a name of its own,
// so it never meets another JACK server on the machine, and stops it afterwards.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/lv2/bundle_world.h"

extern char** environ;

namespace {
struct JalvCase {
  std::string uri;
  std::string outPort;  // a port symbol the plug-in's JACK client shows
};

void PrintTo(const JalvCase& c, std::ostream* out) { *out << c.uri; }

std::vector<JalvCase> Cases() {
  std::vector<JalvCase> cases;
  BundleWorld world;
  for (const std::string& path : BuildLibraries()) {
    const std::string uri = "https://vantrel.example/plugins/" + LibraryName(path);
    cases.push_back({uri, "out_l"});
    if (world.Plugin(uri + "-mono")) cases.push_back({uri + "-mono", "out"});
  }
  return cases;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

class JalvRun : public ::testing::TestWithParam<JalvCase> {
 protected:
  // One JACK server for the suite: the dummy backend at 48 kHz in periods of 256 frames.
  static void SetUpTestSuite() {
    folder_ = ::testing::TempDir() + "vt-jalv-" + std::to_string(::getpid());
    Shell("mkdir -p '" + folder_ + "'");
    server_ = "vt-lv2-test-" + std::to_string(::getpid());
    ::setenv("JACK_DEFAULT_SERVER", server_.c_str(), 1);
    // No realtime scheduling: a test machine may not allow it, and the dummy needs none.
    const char* args[] = {"jackd", "--no-realtime", "-n", server_.c_str(), "-d", "dummy", "-r", "48000", "-p", "256",
                          nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = folder_ + "/jackd.log";
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawnp(&jackd_, "jackd", &actions, nullptr, const_cast<char**>(args), environ) != 0) jackd_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    // Up once a client can list its ports (at most 10 s).
    for (int tries = 0; jackd_ != 0 && tries < 100; ++tries) {
      if (Shell("jack_lsp > /dev/null 2>&1") == 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  static void TearDownTestSuite() {
    if (jackd_ != 0) {
      ::kill(jackd_, SIGTERM);
      int status = 0;
      ::waitpid(jackd_, &status, 0);
    }
    Shell("rm -rf '" + folder_ + "'");
  }

  static inline std::string folder_;
  static inline std::string server_;
  static inline pid_t jackd_ = 0;
};

TEST_P(JalvRun, LoadsAndRunsForASecond) {
  ASSERT_NE(jackd_, 0) << "jackd could not be started";
  ASSERT_EQ(Shell("jack_lsp > /dev/null 2>&1"), 0) << ReadFile(folder_ + "/jackd.log");
  const JalvCase& c = GetParam();
  const std::string client = "vt" + std::to_string(::getpid());
  const std::string log = folder_ + "/jalv.log";
  const std::string ports = folder_ + "/ports.txt";
  // jalv runs until its standard input ends: a second here. Its ports are listed half way.
  const std::string command = "bash -c \"(sleep 1) | LV2_PATH=" VT_LV2_BUNDLE "/.. timeout 30 jalv -x -n " + client +
                              " '" + c.uri + "' > '" + log + "' 2>&1 & jalv=\\$!; sleep 0.5; jack_lsp > '" + ports +
                              "' 2>&1; wait \\$jalv\"";
  EXPECT_EQ(Shell(command), 0) << ReadFile(log);
  EXPECT_NE(ReadFile(ports).find(client + ":" + c.outPort), std::string::npos) << ReadFile(ports) << ReadFile(log);
  EXPECT_EQ(ReadFile(log).find("rror"), std::string::npos) << ReadFile(log);
}

INSTANTIATE_TEST_SUITE_P(Plugins, JalvRun, ::testing::ValuesIn(Cases()), [](const auto& info) {
  const std::string& uri = info.param.uri;
  std::string name = uri.substr(uri.rfind('/') + 1);
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
});
}  // namespace
