/*
 * Reads and writes preset files, which are an optional 38-character class identifier followed by
 * the plug-in's saved stream. Reading keeps the identifier only when ParseGuid accepts the file's
 * head. Writing always puts the identifier first and goes through a temporary file beside the
 * target, which is then renamed over it.
 */
#include "host/preset_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/host_error.h"

namespace {
constexpr std::size_t kIdentifierLength = 38;  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"

[[noreturn]] void Refuse(const std::string& path, const std::string& reason) {
  throw HostError(kExitBadInput, path + ": " + reason);
}
}  // namespace

PresetFile ReadPresetFile(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) Refuse(path, "is a folder, not a preset file");
  std::ifstream in(path, std::ios::binary);
  if (!in) Refuse(path, std::string("cannot read the preset file (") + std::strerror(errno) + ")");
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  if (in.bad()) Refuse(path, "cannot read the preset file");
  PresetFile preset;
  // A file shorter than the identifier, or whose head does not parse, is taken whole as the
  // stream, and filterClsid keeps its default.
  if (bytes.size() >= kIdentifierLength) {
    const std::string_view head(reinterpret_cast<const char*>(bytes.data()), kIdentifierLength);
    if (const std::optional<GUID> clsid = ParseGuid(head)) {
      preset.filterClsid = *clsid;
      bytes.erase(bytes.begin(), bytes.begin() + kIdentifierLength);
    }
  }
  preset.stream = std::move(bytes);
  return preset;
}

void WritePresetFile(const std::string& path, const CLSID& filterClsid, const std::vector<std::uint8_t>& stream) {
  // The process number keeps concurrent runs from sharing a temporary file, and rename replaces
  // the target in one step, so the target is never seen half-written.
  const std::string temporary = path + ".tmp-" + std::to_string(getpid());
  {
    std::ofstream out(temporary, std::ios::binary);
    const std::string identifier = FormatGuid(filterClsid);
    out.write(identifier.data(), static_cast<std::streamsize>(identifier.size()));
    out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    if (!out.flush()) {
      std::remove(temporary.c_str());
      Refuse(path, "cannot write the preset file");
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    Refuse(path, std::string("cannot write the preset file (") + std::strerror(errno) + ")");
  }
}
