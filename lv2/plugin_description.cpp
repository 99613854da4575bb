/*
 * Fills a plug-in's bundle description from its loaded entry, its published parameters and probes
 * of the filter: the channel layouts by asking the input pin to accept float audio at kProbeRate,
 * host time by whether the filter yields IInstrumentInput, and a page by whether it lists any
 * property page. LayoutOf uses the same host-time test, so the bridge's ports match the generated
 * Turtle.
 */
#include "lv2/plugin_description.h"

#include "platform/host_interfaces.h"
#include "platform/instrument_interfaces.h"
#include "platform/media_type.h"
#include "platform/task_memory.h"
#include "platform/wave_format.h"

namespace {
// Only an exact S_OK counts as taking the layout; S_FALSE, an error or no input pin are refusals.
bool TakesChannels(IPin* input, std::uint16_t channels) {
  const MediaType type = MediaType::Audio(FloatWaveFormat(kProbeRate, channels));
  return input && input->QueryAccept(&type.Get()) == S_OK;
}

bool NamesPage(IBaseFilter* filter) {
  ComPtr<ISpecifyPropertyPages> pages = ComPtr<IBaseFilter>(filter).As<ISpecifyPropertyPages>(IID_ISpecifyPropertyPages);
  CAUUID list{0, nullptr};
  if (!pages || FAILED(pages->GetPages(&list))) return false;
  const bool any = list.cElems > 0 && list.pElems;
  // The page list belongs to the caller and is freed even when it is empty.
  CoTaskMemFree(list.pElems);
  return any;
}

bool FollowsHostTime(IBaseFilter* filter) {
  ComPtr<IInstrumentInput> input = ComPtr<IBaseFilter>(filter).As<IInstrumentInput>(IID_IInstrumentInput);
  return static_cast<bool>(input);
}
}  // namespace

PluginDescription DescribePlugin(const LoadedPlugin& plugin) {
  PluginDescription description;
  description.library = plugin.entry.LibraryName();
  description.displayName = plugin.entry.displayName;
  description.filterClsid = plugin.entry.filterClsid;
  description.params = plugin.params->Published();
  description.stereo = TakesChannels(plugin.Input(), 2);
  description.mono = TakesChannels(plugin.Input(), 1);
  description.midi = plugin.entry.IsInstrument();
  description.hostTime = FollowsHostTime(plugin.filter.Get());
  description.page = NamesPage(plugin.filter.Get());
  return description;
}

// The channel count is the caller's; the pins are not asked.
PortLayout LayoutOf(IBaseFilter* filter, const PluginParams& params, std::uint32_t channels) {
  return {channels, FollowsHostTime(filter), static_cast<std::uint32_t>(params.Published().size())};
}
