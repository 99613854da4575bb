#include "hosting/plugin_settings.h"

#include <cmath>

#include "hosting/host_error.h"
#include "platform/memory_stream.h"
#include "platform/stream.h"

// The name hosts know a class by, or its identifier when no plug-in found has it.
std::string ClassName(const CLSID& clsid) {
  try {
    for (const PluginEntry& entry : FolderPlugins()) {
      if (entry.filterClsid == clsid) return entry.displayName + " (" + FormatGuid(clsid) + ")";
    }
    for (const PluginEntry& entry : RegisteredPlugins()) {
      if (entry.filterClsid == clsid) return entry.displayName + " (" + FormatGuid(clsid) + ")";
    }
  } catch (const HostError&) {
    // A registry that cannot be read names nothing; the identifier still does.
  }
  return FormatGuid(clsid);
}

// Loads a preset into `plugin`: only a preset of its own class (or one that names none), and
// only when every published value it leaves is a number within its range.
void LoadPreset(LoadedPlugin& plugin, const PresetFile& preset, const std::string& path) {
  if (preset.filterClsid && *preset.filterClsid != plugin.entry.filterClsid) {
    throw HostError(kExitBadInput, path + ": a preset of " + ClassName(*preset.filterClsid) + ", not of " +
                                       plugin.entry.displayName + " (" + FormatGuid(plugin.entry.filterClsid) + ")");
  }
  ComPtr<IPersistStream> persist = plugin.filter.As<IPersistStream>(IID_IPersistStream);
  auto stream = ComPtr<MemoryStream>::Adopt(MemoryStream::Create(preset.stream));
  Check(persist ? persist->Load(stream.Get()) : E_NOINTERFACE, path, "not a valid preset for " + plugin.entry.displayName,
        kExitBadInput);
  for (const ParamDescription& param : plugin.params->Published()) {
    float value = 0;
    plugin.params->Params()->GetParam(param.index, &value);
    try {
      if (!std::isfinite(value)) throw HostError(kExitBadInput, param.Label() + ": not a number");
      plugin.params->CheckRange(param.index, value, param.Label());
    } catch (const HostError& failure) {
      throw HostError(kExitBadInput, path + ": the preset leaves " + failure.what());
    }
  }
}

void SavePreset(const LoadedPlugin& plugin, const std::string& path) {
  ComPtr<IPersistStream> persist = plugin.filter.As<IPersistStream>(IID_IPersistStream);
  auto stream = ComPtr<MemoryStream>::Adopt(MemoryStream::Create());
  Check(persist ? persist->Save(stream.Get(), 1) : E_NOINTERFACE, plugin.entry.displayName,
        "its settings could not be saved");
  WritePresetFile(path, plugin.entry.filterClsid, stream->Bytes());
}

std::pair<DWORD, float> ApplySetting(const PluginParams& params, const std::string& name, const std::string& value) {
  const DWORD index = params.Resolve(name);
  const float hostValue = params.ParseValue(index, value, "--set " + name);
  params.Set(index, hostValue, name);
  return {index, hostValue};
}
