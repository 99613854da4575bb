#include "lv2/preset_values.h"

#include <string>

#include "host/host_error.h"
#include "host/plugin_settings.h"
#include "lv2/factory_presets.h"
#include "platform/memory_stream.h"
#include "platform/stream.h"

std::vector<PresetValues> FactoryPresetValues(const PluginEntry& entry) {
  std::vector<PresetValues> presets;
  for (const FactoryPreset& preset : kFactoryPresets) {
    if (entry.LibraryName() != preset.library) continue;
    const LoadedPlugin plugin(entry);
    for (const std::string setting : preset.settings) {
      const std::size_t equals = setting.find('=');
      ApplySetting(*plugin.params, setting.substr(0, equals), setting.substr(equals + 1));
    }
    PresetValues values{preset.slug, preset.label, {}, {}};
    for (const ParamDescription& param : plugin.params->Published()) {
      MP_DATA value = 0;
      Check(plugin.params->Params()->GetParam(param.index, &value), entry.displayName, "its values could not be read");
      values.values.push_back(value);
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
