/*
 * Records each value a render set on a plug-in parameter, keyed by plug-in and parameter index,
 * and after the render compares it with the value the plug-in now reports. Given and Automated
 * both go through Slot, so repeated calls for one parameter share a single record. Changed skips
 * records marked automated, parameters the plug-in does not describe, and reads that fail. Any
 * other difference that SameHostValue does not accept becomes one line, which also gives the end
 * value in the typed unit and, where a governing parameter is in range, the mode that explains it.
 */
#include "host/setting_watch.h"

#include "hosting/param_units.h"
#include "hosting/same_host_value.h"

namespace {
// "TempoSync is Host", "Link is on": a governing parameter's value as the user names it.
std::string ModeText(const ParamDescription& governor, float value) {
  std::string text = governor.Label() + " is ";
  // The enum index is the value's distance from the minimum, truncated toward zero: with min 0, a
  // value of 2.0 gives position 2. The next line uses it only when the value is at least min and
  // the position is inside the list.
  const auto position = static_cast<std::size_t>(value - governor.info.min);
  if (!governor.enumTexts.empty() && value >= governor.info.min && position < governor.enumTexts.size()) {
    return text + governor.enumTexts[position];
  }
  if (governor.info.type == MPT_BOOL) return text + (value >= 0.5f ? "on" : "off");
  return text + ShortNumber(value);
}

// The first mode now in force that can set `param` ("TempoSync is Host"), the readings list
// giving the likeliest first; empty where none is.
std::string Explanation(const PluginParams& params, const ParamDescription& param) {
  // Governors are tried in list order, and the first whose current value lies inside its inclusive
  // from..to range is used. A governor the plug-in does not describe, or whose value cannot be
  // read, is passed over.
  for (const ParamGovernorInfo& governor : param.governors) {
    const ParamDescription* mode = params.Find(governor.index);
    float value = 0;
    if (!mode || FAILED(params.Params()->GetParam(governor.index, &value))) continue;
    if (value >= governor.from && value <= governor.to) return ModeText(*mode, value);
  }
  return {};
}
}  // namespace

SettingWatch::Watched& SettingWatch::Slot(const LoadedPlugin& plugin, DWORD index) {
  for (Watched& watched : watched_) {
    if (watched.plugin == &plugin && watched.index == index) return watched;
  }
  // A new slot starts unautomated, with value 0 and no typed text, until Given fills it.
  return watched_.emplace_back(Watched{&plugin, index, 0, {}, false});
}

void SettingWatch::Given(const LoadedPlugin& plugin, DWORD index, float value, std::string typed) {
  Watched& watched = Slot(plugin, index);
  watched.value = value;
  watched.typed = std::move(typed);
}

void SettingWatch::Automated(const LoadedPlugin& plugin, DWORD index) { Slot(plugin, index).automated = true; }

std::vector<std::string> SettingWatch::Changed() const {
  std::vector<std::string> lines;
  for (const Watched& watched : watched_) {
    const PluginParams& params = *watched.plugin->params;
    const ParamDescription* param = params.Find(watched.index);
    float ended = 0;
    if (watched.automated || !param) continue;
    if (FAILED(params.Params()->GetParam(watched.index, &ended))) continue;
    if (SameHostValue(watched.value, ended, param->info.min, param->info.max)) continue;
    // The end read in the unit the value was typed in, where it was typed in one.
    std::string end = ShortNumber(ended);
    if (const auto typed = SplitUnit(watched.typed)) {
      const std::vector<TypedUnit> units = UnitsOf(*param);
      if (const TypedUnit* unit = FindUnit(units, typed->unit)) {
        end += " (" + ShortNumber(static_cast<float>(FromHostValue(*unit, ended))) + unit->name + ")";
      }
    }
    std::string set = watched.typed;
    // The host value is added in brackets only when the typed text differs from its printed form.
    // For example, typed "120ms" over a value printed as "0.12" gives "120ms (0.12)".
    if (set != ShortNumber(watched.value)) set += " (" + ShortNumber(watched.value) + ")";
    std::string line = watched.plugin->entry.LibraryName() + ": " + param->Label() + " was set to " + set + " and ended at " +
                       end + ", changed by the plug-in";
    if (const std::string modes = Explanation(params, *param); !modes.empty()) line += " because " + modes;
    lines.push_back(line);
  }
  return lines;
}
