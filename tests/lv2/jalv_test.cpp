// Every plug-in of the bundle loads in jalv (a live LV2 host) against a JACK server with
// the dummy backend and runs for a second: its ports appear on the server while it runs,
// and jalv ends without an error. The test starts its own server under a name of its own,
// so it never meets another JACK server on the machine, and stops it afterwards.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "tests/lv2/bundle_world.h"
#include "tests/lv2/jack_server.h"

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
    server_ = std::make_unique<DummyJackServer>(folder_, 48000, 256);
  }
  static void TearDownTestSuite() {
    server_.reset();
    Shell("rm -rf '" + folder_ + "'");
  }

  static inline std::string folder_;
  static inline std::unique_ptr<DummyJackServer> server_;
};

TEST_P(JalvRun, LoadsAndRunsForASecond) {
  ASSERT_TRUE(server_->Running()) << server_->Log();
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
