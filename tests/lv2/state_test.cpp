// The state extension carries the plug-in's own persistence stream: what the bridge saves
// is byte for byte what IPersistStream saves for the same settings, and bytes restored
// into a fresh instance are saved back unchanged. Every plug-in, non-default settings.
#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <map>
#include <string>
#include <vector>

#include "hosting/loaded_plugin.h"
#include "platform/memory_stream.h"
#include "platform/stream.h"
#include "tests/lv2/bundle_world.h"

namespace {
constexpr double kRate = 44100;
constexpr const char* kSettings = "https://vantrel.example/state#settings";

struct Urids {
  std::map<std::string, LV2_URID> ids;
  LV2_URID_Map map{this, [](LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID {
                     auto& ids = static_cast<Urids*>(handle)->ids;
                     return ids.emplace(uri, static_cast<LV2_URID>(ids.size() + 1)).first->second;
                   }};
  LV2_Feature feature{LV2_URID__map, &map};
  LV2_URID Map(const char* uri) { return map.map(map.handle, uri); }
};

// One property store, as a host keeps a plug-in's state.
struct Store {
  std::map<std::uint32_t, std::pair<std::uint32_t, std::vector<std::uint8_t>>> properties;
  static LV2_State_Status Put(LV2_State_Handle handle, std::uint32_t key, const void* value, std::size_t size,
                              std::uint32_t type, std::uint32_t) {
    const auto* bytes = static_cast<const std::uint8_t*>(value);
    static_cast<Store*>(handle)->properties[key] = {type, std::vector<std::uint8_t>(bytes, bytes + size)};
    return LV2_STATE_SUCCESS;
  }
  static const void* Get(LV2_State_Handle handle, std::uint32_t key, std::size_t* size, std::uint32_t* type,
                         std::uint32_t* flags) {
    auto& properties = static_cast<Store*>(handle)->properties;
    const auto found = properties.find(key);
    if (found == properties.end()) return nullptr;
    *size = found->second.second.size();
    *type = found->second.first;
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return found->second.second.data();
  }
};

class BridgeState : public ::testing::TestWithParam<std::string> {
 protected:
  // A bridge instance offered the URID map, as every DAW offers it.
  LilvInstance* Instantiate(const LilvPlugin* plugin) {
    const LV2_Feature* features[] = {&urids_.feature, nullptr};
    return lilv_plugin_instantiate(plugin, kRate, features);
  }
  const LV2_State_Interface* State(LilvInstance* instance) {
    return static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance, LV2_STATE__interface));
  }

  BundleWorld world_;
  Urids urids_;
};

// Each published value a step in from its default (towards the middle of its range).
float Moved(const ParamDescription& param) {
  const float step = param.info.type == MPT_FLOAT ? (param.info.max - param.info.min) / 7 : 1;
  const float up = param.info.neutral + step;
  return up <= param.info.max ? up : param.info.neutral - step;
}

TEST_P(BridgeState, SavesAndRestoresThePersistenceStreamByteForByte) {
  // The host's view: the same values set through IMediaParams, saved through IPersistStream.
  const LoadedPlugin loaded(FindPlugin(GetParam()));
  for (const ParamDescription& param : loaded.params->Published()) loaded.params->Set(param.index, Moved(param), param.Label());
  ComPtr<IPersistStream> persist = loaded.filter.As<IPersistStream>(IID_IPersistStream);
  ASSERT_TRUE(persist);
  auto expected = ComPtr<MemoryStream>::Adopt(MemoryStream::Create());
  ASSERT_EQ(persist->Save(expected.Get(), 0), S_OK);

  const LilvPlugin* plugin = world_.Plugin("https://vantrel.example/plugins/" + LibraryName(GetParam()));
  ASSERT_TRUE(plugin);
  LilvInstance* instance = Instantiate(plugin);
  ASSERT_TRUE(instance);
  // Controls in published order, each moved as above; audio in buffers of its own.
  const std::uint32_t ports = lilv_plugin_get_num_ports(plugin);
  std::vector<float> values(ports, 0.0f);
  std::vector<std::vector<float>> audio(ports, std::vector<float>(64, 0.1f));
  const LilvNode* control = world_.Uri("http://lv2plug.in/ns/lv2core#ControlPort");
  const LilvNode* audioPort = world_.Uri("http://lv2plug.in/ns/lv2core#AudioPort");
  std::size_t next = 0;
  for (std::uint32_t p = 0; p < ports; ++p) {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
    if (lilv_port_is_a(plugin, port, control)) {
      values[p] = Moved(loaded.params->Published().at(next++));
      lilv_instance_connect_port(instance, p, &values[p]);
    }
    if (lilv_port_is_a(plugin, port, audioPort)) lilv_instance_connect_port(instance, p, audio[p].data());
  }
  lilv_instance_activate(instance);
  lilv_instance_run(instance, 64);
  lilv_instance_deactivate(instance);

  Store saved;
  ASSERT_EQ(State(instance)->save(lilv_instance_get_handle(instance), Store::Put, &saved, 0, nullptr), LV2_STATE_SUCCESS);
  const auto& property = saved.properties[urids_.Map(kSettings)];
  EXPECT_EQ(property.first, urids_.Map(LV2_ATOM__Chunk));
  EXPECT_EQ(property.second, expected->Bytes());
  lilv_instance_free(instance);

  // A fresh instance restored from those bytes saves them back unchanged.
  LilvInstance* restored = Instantiate(plugin);
  ASSERT_TRUE(restored);
  ASSERT_EQ(State(restored)->restore(lilv_instance_get_handle(restored), Store::Get, &saved, 0, nullptr),
            LV2_STATE_SUCCESS);
  Store again;
  ASSERT_EQ(State(restored)->save(lilv_instance_get_handle(restored), Store::Put, &again, 0, nullptr), LV2_STATE_SUCCESS);
  EXPECT_EQ(again.properties[urids_.Map(kSettings)].second, expected->Bytes());
  lilv_instance_free(restored);
}

INSTANTIATE_TEST_SUITE_P(Plugins, BridgeState, ::testing::ValuesIn(BuildLibraries()),
                         [](const auto& info) { return LibraryName(info.param); });
}  // namespace
