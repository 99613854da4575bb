/*
 * Locates the Windows build, with VT_WINDOWS_BUILD overriding the compiled-in default unless it is
 * empty. It also tells a program's machine from its PE header, maps host paths onto Wine's Z:
 * drive, runs commands in the session's Wine prefix with their output captured in a log, and reads
 * a plug-in's class identifier from vantrel's info output.
 */
#include "tests/windows/wine_session.h"

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

fs::path WindowsBuild() {
  const char* chosen = std::getenv("VT_WINDOWS_BUILD");
  return chosen && *chosen ? fs::path(chosen) : fs::path(VT_WINDOWS_BUILD);
}

std::string ArchitectureOf(const fs::path& program) {
  std::ifstream file(program, std::ios::binary);
  char header[4096] = {};
  file.read(header, sizeof header);
  std::uint32_t peOffset = 0;
  std::memcpy(&peOffset, header + 0x3C, sizeof peOffset);
  // The bound keeps the 4-byte signature and the 2-byte machine word after it inside the 4096
  // bytes read.
  if (peOffset > sizeof header - 6 || std::memcmp(header + peOffset, "PE\0\0", 4) != 0) return "";
  std::uint16_t machine = 0;
  std::memcpy(&machine, header + peOffset + 4, sizeof machine);
  return machine == 0x8664 ? "x86_64" : machine == 0x014C ? "i686" : "";
}

std::string WinePath(const fs::path& path) {
  // For example, /tmp/run/status.txt becomes Z:\tmp\run\status.txt.
  std::string text = "Z:" + fs::absolute(path).string();
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

int WineSession::Wine(const std::vector<std::string>& args, std::string* log, const std::string& logName) {
  std::string command = "VT_WINE_DISPLAY='" + display_ + "' '" + std::string(VT_WINE_RUN) + "' '" +
                        (root_ / "prefix").string() + "' " + arch_;
  for (const std::string& arg : args) command += " '" + arg + "'";
  command += " > '" + (root_ / logName).string() + "' 2>&1";
  const int status = std::system(command.c_str());
  *log = ReadBytes((root_ / logName).string());
  // The log is read back whatever the outcome; a shell killed by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::pair<std::string, std::string> WineSession::FilterClass(const char* library) {
  const RunResult info = Run({"info", library});
  EXPECT_EQ(info.exitCode, 0) << Describe(info);
  const std::size_t brace = info.out.find('{');
  if (brace == std::string::npos) {
    ADD_FAILURE() << info.out;
    return {};
  }
  // A braced class identifier is 38 characters, so this takes it whole, paired with the output's
  // first line.
  return {info.out.substr(brace, 38), info.out.substr(0, info.out.find('\n'))};
}

fs::path WineSession::Library(const char* name) { return WindowsBuild() / "plugins" / (std::string(name) + ".dll"); }
