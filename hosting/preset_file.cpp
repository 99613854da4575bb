/*
 * Reads a preset file whole and splits it into an optional class identifier and the plug-in's
 * stream, and writing joins the two again. When the first 38 bytes parse as an identifier they are
 * taken off. Otherwise every byte is the stream, so a file without an identifier still loads. The
 * write goes through WriteWholeFile, so a failure leaves an existing preset whole.
 */
#include "hosting/preset_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "hosting/host_error.h"
#include "hosting/whole_file.h"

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
  // Only bad() counts as a failure: the iterator reads to end of file, and that sets eof and fail
  // even when the read succeeds.
  if (in.bad()) Refuse(path, "cannot read the preset file");
  PresetFile preset;
  // A file shorter than 38 bytes cannot hold an identifier and is taken as a stream alone.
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
  std::string bytes = FormatGuid(filterClsid);
  bytes.append(reinterpret_cast<const char*>(stream.data()), stream.size());
  WriteWholeFile(path, bytes, "the preset file");
}
