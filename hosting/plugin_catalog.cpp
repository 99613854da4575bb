/*
 * Finds plug-ins from the registry's two host lists and from plug-in folders. RegisteredPlugins
 * reads the whole registry once and lists each entry whose class names a library. ScanLibrary
 * learns what an unregistered library offers: it redirects the registry through an environment
 * variable to a scratch file, lets the library register itself there, and reads that back with
 * RegisteredPlugins. PluginFolders, ScanFolder and FolderPlugins apply this to every .so in the
 * plug-in folders. FindPlugin tries a path first, then the registry, then a library file of that
 * name, then the names of every folder plug-in.
 */
#include "hosting/plugin_catalog.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "hosting/host_error.h"
#include "hosting/plugin_module.h"
#include "hosting/same_text.h"
#include "platform/registry.h"

namespace {
namespace fs = std::filesystem;

constexpr const char* kHostLists[] = {"CakewalkPlugIns", "MfxSoftSynths"};

[[noreturn]] void RegistryFailure() {
  throw HostError(kExitBadInput, "registry: " + RegistryError());
}

// Points the registry functions at another file for as long as it lives.
class RegistryRedirect {
 public:
  explicit RegistryRedirect(const std::string& path) {
    // The earlier value is kept so the destructor can restore it, or unset the variable when there
    // was none.
    if (const char* old = std::getenv("VANTREL_REGISTRY")) previous_ = old;
    setenv("VANTREL_REGISTRY", path.c_str(), 1);
  }
  ~RegistryRedirect() {
    if (previous_) {
      setenv("VANTREL_REGISTRY", previous_->c_str(), 1);
    } else {
      unsetenv("VANTREL_REGISTRY");
    }
  }

 private:
  std::optional<std::string> previous_;
};
// A private folder for a throwaway registry: in memory where the system offers it, since
// registry writes are synced to disk, which there costs nothing.
std::string MakeScratchFolder() {
  // mkdtemp rewrites the XXXXXX in place and creates the folder. An empty result means neither
  // base worked, and ScanLibrary reports that.
  for (const char* base : {"/dev/shm", "/tmp"}) {
    std::string pattern = std::string(base) + "/vantrel-scan-XXXXXX";
    if (mkdtemp(pattern.data())) return pattern;
  }
  return {};
}
}  // namespace

// stem() drops the folder and the last extension.
std::string PluginEntry::LibraryName() const { return fs::path(libraryPath).stem().string(); }

std::vector<PluginEntry> RegisteredPlugins() {
  // One read of the whole registry: another process's registration cannot move entries
  // between the calls of a walk.
  RegKey root;
  if (RegReadTree(&root) != ERROR_SUCCESS) RegistryFailure();
  auto valueOf = [](const RegKey* key, const char* name) {
    const RegValue* value = key ? key->FindValue(name) : nullptr;
    return value ? value->data : std::string();
  };
  const RegKey* classes = root.FindSubkey("CLSID");
  std::vector<PluginEntry> entries;
  for (const char* list : kHostLists) {
    const RegKey* listKey = root.FindSubkey(list);
    if (!listKey) continue;
    for (const RegKey& child : listKey->subkeys) {
      // Subkeys whose names do not parse as GUIDs are skipped.
      const auto clsid = ParseGuid(child.name);
      if (!clsid) continue;
      const RegKey* server = classes ? classes->FindSubkey(child.name) : nullptr;
      // An entry whose class has no library is no plug-in a host could load: not listed.
      if (valueOf(server ? server->FindSubkey("InprocServer32") : nullptr, "").empty()) continue;
      PluginEntry entry;
      entry.filterClsid = *clsid;
      entry.displayName = valueOf(&child, "Description");
      entry.libraryPath = valueOf(server ? server->FindSubkey("InprocServer32") : nullptr, "");
      // The trailing backslash matches the exact string that IsInstrument compares against.
      entry.hostListKey = std::string(list) + "\\";
      entry.registered = true;
      entries.push_back(entry);
    }
  }
  return entries;
}

std::vector<PluginEntry> ScanLibrary(const std::string& path) {
  const std::string folder = MakeScratchFolder();
  if (folder.empty()) throw HostError(kExitProcessing, path + ": cannot make a scratch folder to inspect it");
  std::vector<PluginEntry> entries;
  std::string failure;
  {
    RegistryRedirect redirect(folder + "/classes.reg");
    try {
      PluginModule module(path);
      if (const HRESULT hr = module.RegisterServer(); FAILED(hr)) {
        failure = StatusMessage(path, "the library could not describe itself", hr);
      } else {
        // This read happens while the redirect is active, so it sees only what the library just
        // wrote to the scratch file.
        entries = RegisteredPlugins();
      }
    } catch (const HostError& error) {
      failure = error.what();
    }
  }
  // The folder is removed on every path, because failures were captured into `failure` instead of
  // propagating.
  fs::remove_all(folder);
  if (!failure.empty()) throw HostError(kExitBadInput, failure);
  for (PluginEntry& entry : entries) {
    // Each entry points at the scanned file itself, whatever path the library registered.
    // `registered` is false to mark it as found by scanning.
    entry.libraryPath = fs::weakly_canonical(path).string();
    entry.registered = false;
  }
  return entries;
}

std::string BuildPluginFolder() {
  std::error_code error;
  // The executable's own path. On failure "" is returned, and PluginFolders' add skips it.
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) return {};
  // A build keeps them in build/plugins; an installation in lib/vantrel/plugins.
  const fs::path prefix = self.parent_path().parent_path();
  for (const fs::path& folder : {prefix / "plugins", prefix / "lib" / "vantrel" / "plugins"}) {
    if (fs::is_directory(folder)) return folder.string();
  }
  return {};
}

std::vector<std::string> PluginFolders() {
  std::vector<std::string> folders;
  auto add = [&](const std::string& folder) {
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error)) return;
    // Canonical paths are compared, so the same folder reached through a symlink or a trailing
    // slash is listed once.
    const std::string canonical = fs::canonical(folder, error).string();
    if (!error && std::find(folders.begin(), folders.end(), canonical) == folders.end()) folders.push_back(canonical);
  };
  add(BuildPluginFolder());
  if (const char* path = std::getenv("VANTREL_PATH")) {
    const std::string list = path;
    // "<=" lets a trailing colon produce a final empty part, which add skips. For "a:b", the parts
    // are "a" (from 0 to 1) and "b" (from 2 to 3). from then becomes 4 and the loop ends.
    for (std::size_t from = 0; from <= list.size();) {
      const std::size_t colon = std::min(list.find(':', from), list.size());
      add(list.substr(from, colon - from));
      from = colon + 1;
    }
  }
  return folders;
}

std::vector<PluginEntry> ScanFolder(const std::string& folder) {
  std::vector<PluginEntry> entries;
  std::error_code error;
  if (folder.empty() || !fs::is_directory(folder, error)) return entries;
  std::vector<fs::path> libraries;
  for (const auto& file : fs::directory_iterator(folder, error)) {
    if (file.path().extension() == ".so") libraries.push_back(file.path());
  }
  // Sorting makes the scan order follow file names rather than the directory's order.
  std::sort(libraries.begin(), libraries.end());
  for (const fs::path& library : libraries) {
    try {
      for (PluginEntry& entry : ScanLibrary(library.string())) entries.push_back(std::move(entry));
    } catch (const HostError&) {
      // A library in a shared folder that is not ours is no plug-in: passed over.
    }
  }
  return entries;
}

std::vector<PluginEntry> FolderPlugins() {
  std::vector<PluginEntry> entries;
  for (const std::string& folder : PluginFolders()) {
    for (PluginEntry& entry : ScanFolder(folder)) entries.push_back(std::move(entry));
  }
  return entries;
}

std::string FindLibraryInFolders(const std::string& name) {
  for (const std::string& folder : PluginFolders()) {
    const fs::path library = fs::path(folder) / (name + ".so");
    if (fs::exists(library)) return library.string();
  }
  return {};
}

PluginEntry FindPlugin(const std::string& name) {
  // A slash or a .so extension makes the name a file path, which is scanned directly instead of
  // being looked up.
  const bool isPath = name.find('/') != std::string::npos || fs::path(name).extension() == ".so";
  if (isPath) {
    if (!fs::exists(name)) throw HostError(kExitBadInput, name + ": no such plug-in library");
    std::vector<PluginEntry> entries = ScanLibrary(name);
    if (entries.empty()) throw HostError(kExitBadInput, name + ": the library offers no plug-in");
    return entries.front();
  }
  auto matches = [&](const PluginEntry& entry) {
    return SameText(entry.displayName, name) || SameText(entry.LibraryName(), name);
  };
  for (const PluginEntry& entry : RegisteredPlugins()) {
    // Registered entries whose library file no longer exists are passed over.
    if (matches(entry) && fs::exists(entry.libraryPath)) return entry;
  }
  // Scanning one library named like `name` comes before scanning every folder library, which is
  // needed only to match display names.
  if (const std::string library = FindLibraryInFolders(name); !library.empty()) {
    std::vector<PluginEntry> entries = ScanLibrary(library);
    if (!entries.empty()) return entries.front();
  }
  for (const PluginEntry& entry : FolderPlugins()) {
    if (matches(entry)) return entry;
  }
  throw HostError(kExitBadInput, name + ": unknown plug-in (not registered, and not in the plug-in folders: the build's and $VANTREL_PATH)");
}
