/*
 * Saves and restores the plug-in's settings as one chunk property. Save streams the filter's
 * IPersistStream into a memory stream and stores its bytes; Restore copies the retrieved bytes
 * into a new stream and loads them through the same interface. Both need the host's URID map, held
 * on the instance, to name the property and the chunk type.
 */
#include "lv2/bridge_state.h"

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <cstring>

#include "lv2/bridge_instance.h"
#include "platform/memory_stream.h"
#include "platform/stream.h"

namespace {
// instantiation thread, never during run: the plug-in saves under its own lock.
LV2_State_Status Save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, std::uint32_t,
                      const LV2_Feature* const*) {
  auto* instance = static_cast<BridgeInstance*>(handle);
  // Without a URID map neither the property nor its type can be named, so nothing is stored.
  if (!instance->map) return LV2_STATE_ERR_NO_FEATURE;
  ComPtr<IPersistStream> persist = ComPtr<IBaseFilter>(instance->plugin.Filter()).As<IPersistStream>(IID_IPersistStream);
  auto stream = ComPtr<MemoryStream>::Adopt(MemoryStream::Create());
  // A missing interface, a failed allocation or a failed save all yield an unknown error, with
  // nothing stored.
  if (!persist || !stream || FAILED(persist->Save(stream.Get(), 0))) return LV2_STATE_ERR_UNKNOWN;
  const std::vector<std::uint8_t>& bytes = stream->Bytes();
  const LV2_URID key = instance->map->map(instance->map->handle, kSettingsProperty);
  const LV2_URID chunk = instance->map->map(instance->map->handle, LV2_ATOM__Chunk);
  // Flagged as plain data and portable, so the host may copy the bytes and keep them with the
  // project.
  return store(state, key, bytes.data(), bytes.size(), chunk, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

// instantiation thread, never during run.
LV2_State_Status Restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                         std::uint32_t, const LV2_Feature* const*) {
  auto* instance = static_cast<BridgeInstance*>(handle);
  if (!instance->map) return LV2_STATE_ERR_NO_FEATURE;
  std::size_t size = 0;
  std::uint32_t type = 0;
  std::uint32_t flags = 0;
  const LV2_URID key = instance->map->map(instance->map->handle, kSettingsProperty);
  const void* data = retrieve(state, key, &size, &type, &flags);
  if (!data) return LV2_STATE_ERR_NO_PROPERTY;
  // Only an atom:Chunk is accepted; any other type is refused before a byte is read.
  if (type != instance->map->map(instance->map->handle, LV2_ATOM__Chunk)) return LV2_STATE_ERR_BAD_TYPE;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  auto stream = ComPtr<MemoryStream>::Adopt(MemoryStream::Create(std::vector<std::uint8_t>(bytes, bytes + size)));
  ComPtr<IPersistStream> persist = ComPtr<IBaseFilter>(instance->plugin.Filter()).As<IPersistStream>(IID_IPersistStream);
  if (!persist || !stream || FAILED(persist->Load(stream.Get()))) return LV2_STATE_ERR_UNKNOWN;
  // Takes the loaded values as the applied ones, so a port counts as moved only when it differs
  // from what the plug-in now holds.
  instance->plugin.AdoptPluginValues();
  return LV2_STATE_SUCCESS;
}

constexpr LV2_State_Interface kStateInterface{Save, Restore};
}  // namespace

const LV2_State_Interface* BridgeStateInterface() { return &kStateInterface; }
