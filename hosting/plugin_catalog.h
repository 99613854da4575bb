// Where the host finds plug-ins: the registry's host lists, and the build's plug-in folder
// for libraries nobody registered.
#pragma once

#include <string>
#include <vector>

#include "platform/guid.h"

struct PluginEntry {
  std::string displayName;
  CLSID filterClsid{};
  std::string libraryPath;
  std::string hostListKey;  // "CakewalkPlugIns\\" or "MfxSoftSynths\\"
  bool registered = false;

  // "VtEcho" for ".../VtEcho.so".
  std::string LibraryName() const;
  // Played from MIDI, with outputs of its own (registered under the instruments' host list).
  bool IsInstrument() const { return hostListKey == "MfxSoftSynths\\"; }
};

// Every plug-in in the registry's host lists. Throws HostError for a malformed registry.
std::vector<PluginEntry> RegisteredPlugins();
// What a library says of itself, learnt by letting it register into a private registry
// that is thrown away afterwards. Throws HostError when it is not a plug-in library.
std::vector<PluginEntry> ScanLibrary(const std::string& path);
// The plug-in folder of the build this host belongs to ("" when there is none).
std::string BuildPluginFolder();
// Where plug-ins are looked for: the build's folder, then each folder of $VANTREL_PATH
// (colon-separated, as LV2_PATH), existing ones only, each once.
std::vector<std::string> PluginFolders();
// The plug-in libraries of one folder, each scanned, by file name; other libraries are
// passed over.
std::vector<PluginEntry> ScanFolder(const std::string& folder);
// The libraries of the plug-in folders, each scanned, in folder order.
std::vector<PluginEntry> FolderPlugins();
// The library `name` + ".so" in the first plug-in folder that holds one, or "".
std::string FindLibraryInFolders(const std::string& name);
// A library path, a library name ("VtEcho") or a display name: the registry first, then
// the plug-in folders. Throws HostError (exit 2) naming `name` when nothing matches.
PluginEntry FindPlugin(const std::string& name);
