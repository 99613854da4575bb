// The bundle as `make install` puts it into the LV2 path, and the bridge's surface: the
// installed bridge finds the installed plug-ins and the forms library from its own place
// (every plug-in renders from the installed bundle alone), and the bridge exports the LV2
// entry points and nothing else.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/audio_file.h"
#include "tests/lv2/bundle_world.h"

namespace {
namespace fs = std::filesystem;

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class InstalledBundle : public ::testing::Test {
 protected:
  // One installation for the suite, into a private prefix.
  static void SetUpTestSuite() {
    prefix_ = fs::path(::testing::TempDir()) / ("vt-install-" + std::to_string(::getpid()));
    fs::remove_all(prefix_);
    installed_ = Shell("'" VT_CMAKE_COMMAND "' --install '" VT_BUILD_DIR "' --prefix '" + prefix_.string() + "' > '" +
                       prefix_.string() + ".log' 2>&1") == 0;
  }
  static void TearDownTestSuite() {
    fs::remove_all(prefix_);
    fs::remove(prefix_.string() + ".log");
  }
  static fs::path Lv2Folder() { return prefix_ / VT_INSTALL_LIBDIR / "lv2"; }

  static inline fs::path prefix_;
  static inline bool installed_ = false;
};

TEST_F(InstalledBundle, EveryPluginRendersFromTheInstalledBundle) {
  ASSERT_TRUE(installed_) << ReadFile(prefix_.string() + ".log");
  ASSERT_TRUE(fs::exists(Lv2Folder() / "vantrel.lv2" / "manifest.ttl"));
  const fs::path work = prefix_ / "work";
  fs::create_directories(work);
  // A short stereo tone through each plug-in at its defaults; neither the build's bundle
  // nor its plug-in folder is on any path here.
  std::vector<float> tone(2 * 4410);
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<float>(0.5 * std::sin(0.05 * static_cast<double>(i / 2)));
  std::string error;
  ASSERT_TRUE(WriteAudioFile((work / "in.wav").string(), 44100, 2, tone, &error)) << error;
  for (const std::string& path : BuildLibraries()) {
    const std::string uri = "https://vantrel.example/plugins/" + LibraryName(path);
    const std::string command = "cd '" + work.string() + "' && LV2_PATH='" + Lv2Folder().string() +
                                "' lv2apply -i in.wav -o out.wav " + uri + " > apply.log 2>&1";
    EXPECT_EQ(Shell(command), 0) << uri << "\n" << ReadFile(work / "apply.log");
    EXPECT_GT(fs::file_size(work / "out.wav"), 4410u * 2 * 4) << uri;
    fs::remove(work / "out.wav");
  }
}

// A user's own LV2 folder holding a link to the installed bundle (~/.lv2/vantrel.lv2): the
// bridge finds the plug-ins from where it really lies, not from the link's folder.
TEST_F(InstalledBundle, ABundleReachedThroughALinkRenders) {
  ASSERT_TRUE(installed_) << ReadFile(prefix_.string() + ".log");
  const fs::path home = prefix_ / "home-lv2";
  const fs::path work = prefix_ / "work-link";
  fs::create_directories(home);
  fs::create_directories(work);
  fs::create_directory_symlink(Lv2Folder() / "vantrel.lv2", home / "vantrel.lv2");
  std::vector<float> tone(2 * 4410, 0.25f);
  std::string error;
  ASSERT_TRUE(WriteAudioFile((work / "in.wav").string(), 44100, 2, tone, &error)) << error;
  for (const char* library : {"VtDrive", "VtEcho"}) {
    const std::string command = "cd '" + work.string() + "' && LV2_PATH='" + home.string() +
                                "' lv2apply -i in.wav -o out.wav https://vantrel.example/plugins/" + library +
                                " > apply.log 2>&1";
    EXPECT_EQ(Shell(command), 0) << library << "\n" << ReadFile(work / "apply.log");
    EXPECT_GT(fs::file_size(work / "out.wav"), 4410u * 2 * 4) << library;
    fs::remove(work / "out.wav");
  }
}

TEST(BridgeLibrary, ExportsOnlyTheLv2EntryPoints) {
  const std::string listing = (fs::path(::testing::TempDir()) / "vt-bridge-symbols.txt").string();
  ASSERT_EQ(Shell("nm -D --defined-only '" VT_LV2_BUNDLE "/vantrel_lv2.so' > '" + listing + "'"), 0);
  std::istringstream lines(ReadFile(listing));
  std::set<std::string> exported;
  for (std::string address, kind, name; lines >> address >> kind >> name;) exported.insert(name);
  fs::remove(listing);
  EXPECT_TRUE(exported.count("lv2_descriptor"));
  for (const std::string& name : exported) {
    EXPECT_TRUE(name == "lv2_descriptor" || name == "lv2ui_descriptor") << name << " is exported";
  }
}
}  // namespace
