// Running the Windows build under Wine from a Linux test, beside vantrel: a scratch Wine
// prefix of the test's own, programs run as the build's architecture, paths as Wine names
// them, and the plug-ins' class identifiers as vantrel reports them.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/vantrel_session.h"

// The Windows build under test: $VT_WINDOWS_BUILD (make test-windows passes its WIN_BUILD),
// else the one this build was configured with.
std::filesystem::path WindowsBuild();

// What Wine must run a program as, from the machine its executable's header names (the
// build's own architecture, so the two cannot disagree): "x86_64", "i686", or empty.
std::string ArchitectureOf(const std::filesystem::path& program);

// "Z:\tmp\..." : Wine's drive for the whole Linux file system.
std::string WinePath(const std::filesystem::path& path);

class WineSession : public VantrelSession {
 protected:
  // Runs a Windows program of the build's architecture in this test's prefix, on the X
  // display `display_` (none: headless); its output goes to the log `logName`, returned.
  int Wine(const std::vector<std::string>& args, std::string* log, const std::string& logName = "wine.log");

  // The filter's class identifier and name, as vantrel info gives them first.
  std::pair<std::string, std::string> FilterClass(const char* library);

  // A plug-in library of the Windows build.
  static std::filesystem::path Library(const char* name);

  std::string arch_ = ArchitectureOf(WindowsBuild() / "bin" / "graph_client.exe");
  // Every program of a prefix runs on one display or none: Wine's desktop process, started
  // with the first, serves the windows of all that follow.
  std::string display_;
};
