// Each plug-in's saved settings read back through IPersistStream, every library of the
// build's plug-in folder loaded as vantrel loads it. The first byte picks the plug-in (in
// library name order), the rest is the stream Load reads. Whatever Load answers, Save then
// succeeds within GetSizeMax, and what was saved loads into a new filter, which after
// settling once saves the same bytes on every further load.
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "hosting/host_error.h"
#include "hosting/loaded_plugin.h"
#include "hosting/plugin_catalog.h"
#include "platform/memory_stream.h"
#include "platform/stream.h"

namespace {

constexpr BOOL kClearDirty = 1;

// Loaded once for the whole run: a library per plug-in, as a host keeps them.
std::vector<std::unique_ptr<LoadedPlugin>>& Plugins() {
  static std::vector<std::unique_ptr<LoadedPlugin>> plugins;
  return plugins;
}

// A new filter of the plug-in's class, as the host's loader creates one.
ComPtr<IPersistStream> NewFilter(const LoadedPlugin& plugin) {
  ComPtr<IBaseFilter> filter;
  FUZZ_CHECK(SUCCEEDED(plugin.module->CreateInstance(plugin.entry.filterClsid, IID_IBaseFilter, filter.PutVoid())));
  ComPtr<IPersistStream> persist = filter.As<IPersistStream>(IID_IPersistStream);
  FUZZ_CHECK(persist);
  return persist;
}

HRESULT Load(IPersistStream* persist, std::vector<std::uint8_t> bytes) {
  auto stream = ComPtr<MemoryStream>::Adopt(MemoryStream::Create(std::move(bytes)));
  FUZZ_CHECK(stream);
  return persist->Load(stream.Get());
}

std::vector<std::uint8_t> Save(IPersistStream* persist) {
  auto stream = ComPtr<MemoryStream>::Adopt(MemoryStream::Create());
  FUZZ_CHECK(stream);
  FUZZ_CHECK(persist->Save(stream.Get(), kClearDirty) == S_OK);
  std::uint64_t sizeMax = 0;
  FUZZ_CHECK(persist->GetSizeMax(&sizeMax) == S_OK);
  FUZZ_CHECK(stream->Bytes().size() <= sizeMax);
  return stream->Bytes();
}

// What a new filter saves after loading `bytes`, which it must accept.
std::vector<std::uint8_t> LoadAndSave(const LoadedPlugin& plugin, const std::vector<std::uint8_t>& bytes) {
  ComPtr<IPersistStream> filter = NewFilter(plugin);
  FUZZ_CHECK(Load(filter.Get(), bytes) == S_OK);
  return Save(filter.Get());
}

// For a report: the two streams that should have been equal.
void PrintBytes(const char* what, const std::vector<std::uint8_t>& bytes) {
  std::fprintf(stderr, "%s (%zu bytes):", what, bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) std::fprintf(stderr, "%s%02x", i % 32 == 0 ? "\n  " : " ", bytes[i]);
  std::fprintf(stderr, "\n");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string folder = BuildPluginFolder();
  std::vector<std::filesystem::path> libraries;
  std::error_code error;
  for (const auto& file : std::filesystem::directory_iterator(folder, error)) {
    if (file.path().extension() == ".so") libraries.push_back(file.path());
  }
  std::sort(libraries.begin(), libraries.end());
  for (const std::filesystem::path& library : libraries) {
    // libFuzzer keeps the coverage counters of every module it saw, so a library must stay
    // mapped although the scan below unloads it.
    if (dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE) == nullptr) {
      std::fprintf(stderr, "preset fuzzer: %s\n", dlerror());
      std::abort();
    }
    try {
      for (const PluginEntry& entry : ScanLibrary(library)) Plugins().push_back(std::make_unique<LoadedPlugin>(entry));
    } catch (const HostError& refusal) {
      std::fprintf(stderr, "preset fuzzer: %s\n", refusal.what());
      std::abort();
    }
  }
  if (Plugins().empty()) {
    std::fprintf(stderr, "preset fuzzer: no plug-ins in the build's plug-in folder '%s'\n", folder.c_str());
    std::abort();
  }
  for (std::size_t i = 0; i < Plugins().size(); ++i) {
    std::fprintf(stderr, "preset fuzzer: first byte %% %zu == %zu: %s\n", Plugins().size(), i,
                 Plugins()[i]->entry.displayName.c_str());
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const LoadedPlugin& plugin = *Plugins()[data[0] % Plugins().size()];

  ComPtr<IPersistStream> first = NewFilter(plugin);
  Load(first.Get(), std::vector<std::uint8_t>(data + 1, data + size));  // any answer: a refusal is fine
  const std::vector<std::uint8_t> saved = Save(first.Get());

  // A plug-in may settle what it loads into its own terms once (the tape delay rewrites its
  // delays from the saved tempo); from then on a load and a save give the very same bytes.
  const std::vector<std::uint8_t> settled = LoadAndSave(plugin, saved);
  FUZZ_CHECK(settled.size() == saved.size());
  const std::vector<std::uint8_t> again = LoadAndSave(plugin, settled);
  if (again != settled) {
    PrintBytes("settled", settled);
    PrintBytes("loaded and saved again", again);
  }
  FUZZ_CHECK(again == settled);
  return 0;
}
