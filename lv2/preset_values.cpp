#include "lv2/preset_values.h"

#include <map>
#include <string>

#include "hosting/host_error.h"
#include "hosting/plugin_settings.h"
#include "hosting/same_host_value.h"
#include "lv2/factory_presets.h"
#include "platform/memory_stream.h"
#include "platform/stream.h"

std::vector<PresetValues> FactoryPresetValues(const PluginEntry& entry) {
  std::vector<PresetValues> presets;
  for (const FactoryPreset& preset : kFactoryPresets) {
    if (entry.LibraryName() != preset.library) continue;
    const LoadedPlugin plugin(entry);
    // The values the preset names, by slot: written as named, not as read back through the
    // plug-in's 32-bit internal value (14000, never 13999.999).
    std::map<DWORD, float> named;
    for (const std::string setting : preset.settings) {
      const std::size_t equals = setting.find('=');
      const std::string name = setting.substr(0, equals);
      const std::string text = setting.substr(equals + 1);
      ApplySetting(*plugin.params, name, text);
      const DWORD index = plugin.params->Resolve(name);
      named[index] = plugin.params->ParseValue(index, text, name);
    }
    PresetValues values{preset.slug, preset.label, {}, {}};
    for (const ParamDescription& param : plugin.params->Published()) {
      MP_DATA value = 0;
      Check(plugin.params->Params()->GetParam(param.index, &value), entry.displayName, "its values could not be read");
      // A value the plug-in left where it was named or at its default is written as that
      // value; one it derived (the tape delay's synced delays) as it reads.
      const auto name = named.find(param.index);
      const float meant = name != named.end() ? name->second : param.info.neutral;
      values.values.push_back(SameHostValue(value, meant, param.info.min, param.info.max) ? meant : value);
    }
    ComPtr<IPersistStream> persist = plugin.filter.As<IPersistStream>(IID_IPersistStream);
    auto stream = ComPtr<MemoryStream>::Adopt(MemoryStream::Create());
    if (!persist || !stream) throw HostError(kExitProcessing, entry.displayName + ": it keeps no settings");
    Check(persist->Save(stream.Get(), 0), entry.displayName, "its settings could not be saved");
    values.stream = stream->Bytes();
    presets.push_back(std::move(values));
  }
  return presets;
}
