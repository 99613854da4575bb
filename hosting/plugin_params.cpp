/*
 * Reads a plug-in's parameters and turns typed text into values it accepts. The constructor
 * describes each published parameter, adding readings, units and governors where the optional
 * readings interface exists. It reads the slot count from the plug-in's saved settings and
 * describes the slots beyond the published ones when the plug-in offers them. Resolve maps a name
 * or index to a slot, and ParseValue turns text into a range-checked value for it. Set and
 * AddEnvelope pass checked values on and turn refusals into HostError.
 */
#include "hosting/plugin_params.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstring>

#include "hosting/host_error.h"
#include "hosting/param_units.h"
#include "hosting/same_text.h"
#include "platform/memory_stream.h"
#include "platform/stream.h"
#include "platform/task_memory.h"

namespace {
// More units or governors than any parameter has: a plug-in that never says "no more" is
// not asked forever.
constexpr DWORD kMostUnits = 16;
}  // namespace

// Encodes each UTF-16 unit on its own: below 0x80 as one byte, below 0x800 as two, otherwise as
// three. For example, 0xE9 becomes C3 A9.
std::string Narrow(const char16_t* text) {
  std::string out;
  for (; *text; ++text) {
    const char32_t c = *text;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

namespace {
// The value names of a parameter text list (label, unit, names, an empty string), which
// it frees.
std::vector<std::string> ValueNames(WCHAR* text) {
  std::vector<std::string> names;
  if (!text) return names;
  const WCHAR* at = text;
  // Parts 0 and 1 (label and unit) are passed over even when empty. After them, the walk stops at
  // the first empty string. "Mix\0%\0Dry\0Wet\0\0" gives Dry and Wet.
  for (int part = 0; *at || part < 2; ++part) {
    if (part >= 2) names.push_back(Narrow(at));
    at += std::char_traits<char16_t>::length(at) + 1;
  }
  // The list is freed here, so callers hand over ownership of `text`.
  CoTaskMemFree(text);
  return names;
}
}  // namespace

std::string ParamDescription::Label() const { return Narrow(info.label); }
std::string ParamDescription::Unit() const { return Narrow(info.unit); }

float ParseHostValue(const std::string& text, const std::string& what) {
  float value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // The whole text must be a number: "3x" stops before its end and is rejected, as are infinity
  // and NaN.
  if (error != std::errc() || stop != end || !std::isfinite(value)) {
    throw HostError(kExitBadInput, what + ": \"" + text + "\" is not a number");
  }
  return value;
}

PluginParams::PluginParams(IUnknown* object, std::string pluginName) : pluginName_(std::move(pluginName)) {
  object->QueryInterface(IID_IMediaParams, params_.PutVoid());
  object->QueryInterface(IID_IMediaParamInfo, info_.PutVoid());
  ComPtr<IParamReadings> readings;
  object->QueryInterface(IID_IParamReadings, readings.PutVoid());  // optional
  // Either interface may be missing, which leaves its pointer null.
  if (!params_ || !info_) throw HostError(kExitProcessing, pluginName_ + ": offers no parameters");
  DWORD count = 0;
  info_->GetParamCount(&count);
  for (DWORD index = 0; index < count; ++index) {
    ParamDescription description{};
    description.index = index;
    // Indices whose description fails are skipped. Each description keeps its own index, so
    // lookups go through Find rather than position.
    if (FAILED(info_->GetParamInfo(index, &description.info))) continue;
    WCHAR* text = nullptr;
    if (SUCCEEDED(info_->GetParamText(index, &text))) description.enumTexts = ValueNames(text);
    char reading[256] = {};
    if (readings && readings->GetReading(index, reading, sizeof reading) == S_OK) description.reading = reading;
    ParamUnitInfo unit{};
    // Units are asked for until the plug-in stops answering S_OK, or until kMostUnits have been
    // read.
    for (DWORD k = 0; k < kMostUnits && readings && readings->GetUnit(index, k, &unit) == S_OK; ++k) {
      // The name's last byte is forced to zero, so a plug-in that fills the whole buffer still
      // yields a terminated string.
      unit.name[sizeof unit.name - 1] = '\0';
      description.units.push_back(unit);
    }
    ParamGovernorInfo governor{};
    for (DWORD k = 0; k < kMostUnits && readings && readings->GetGovernor(index, k, &governor) == S_OK; ++k) {
      description.governors.push_back(governor);
    }
    published_.push_back(description);
  }
  // The slot count is the first field after the version in the saved settings.
  ComPtr<IPersistStream> persist;
  object->QueryInterface(IID_IPersistStream, persist.PutVoid());
  auto stream = ComPtr<MemoryStream>::Adopt(MemoryStream::Create());
  // At least 28 bytes are needed so that bytes 24 to 27 exist. A count of zero or less, like a
  // failed save, falls back to the published count.
  if (persist && stream && SUCCEEDED(persist->Save(stream.Get(), 0)) && stream->Bytes().size() >= 28) {
    std::int32_t slots = 0;
    std::memcpy(&slots, stream->Bytes().data() + 24, 4);
    slotCount_ = slots > 0 ? static_cast<DWORD>(slots) : count;
  } else {
    slotCount_ = count;
  }
  // The plug-in's own slots, where it describes them.
  ComPtr<IUnpublishedParams> unpublished;
  object->QueryInterface(IID_IUnpublishedParams, unpublished.PutVoid());  // optional
  // Only the slots from `count` up to `slotCount_` are described; there are none when the slot
  // count is not larger.
  for (DWORD index = count; unpublished && index < slotCount_; ++index) {
    ParamDescription description{};
    description.index = index;
    if (FAILED(unpublished->GetSlotInfo(index, &description.info))) continue;
    WCHAR* text = nullptr;
    if (SUCCEEDED(unpublished->GetSlotText(index, &text))) description.enumTexts = ValueNames(text);
    description.published = false;
    unpublished_.push_back(description);
  }
}

DWORD PluginParams::Resolve(const std::string& name) const {
  // Labels are tried first, published before unpublished, so a parameter labelled "3" is found by
  // its label before the name is read as an index.
  for (const auto* list : {&published_, &unpublished_}) {
    for (const ParamDescription& description : *list) {
      if (SameText(description.Label(), name)) return description.index;
    }
  }
  DWORD index = 0;
  const auto [stop, error] = std::from_chars(name.data(), name.data() + name.size(), index);
  // The name must parse completely as an unsigned number and must not be empty.
  if (error == std::errc() && stop == name.data() + name.size() && !name.empty()) {
    if (index < slotCount_) return index;
    throw HostError(kExitBadInput, pluginName_ + ": parameter index " + name + " is out of range (the plug-in has " +
                                       std::to_string(slotCount_) + " slots)");
  }
  throw HostError(kExitBadInput, pluginName_ + ": unknown parameter \"" + name + "\"");
}


const ParamDescription* PluginParams::Find(DWORD index) const {
  for (const auto* list : {&published_, &unpublished_}) {
    for (const ParamDescription& description : *list) {
      if (description.index == index) return &description;
    }
  }
  return nullptr;
}

float PluginParams::ParseValue(DWORD index, const std::string& text, const std::string& what) const {
  const ParamDescription* param = Find(index);
  // An enumeration's names, or a slot's whose page shows names for its values.
  const bool named = param && !param->enumTexts.empty();
  if (named) {
    for (std::size_t k = 0; k < param->enumTexts.size(); ++k) {
      // Names map to min plus their position: with min 0 and names Off, Low, High, "low" gives 1.
      if (SameText(param->enumTexts[k], text)) return param->info.min + static_cast<float>(k);
    }
  }
  if (param && param->info.type == MPT_BOOL) {
    for (const char* on : {"on", "true", "yes"}) {
      if (SameText(text, on)) return 1;
    }
    for (const char* off : {"off", "false", "no"}) {
      if (SameText(text, off)) return 0;
    }
  }
  // A number with a unit after it, where a number is what the parameter takes.
  if (const std::optional<NumberWithUnit> typed = SplitUnit(text); typed && param && !named && param->info.type != MPT_BOOL) {
    return ParseInUnit(*param, *typed, what);
  }
  float value = 0;
  try {
    value = ParseHostValue(text, what);
  } catch (const HostError&) {
    std::string accepted;
    if (named) {
      // Names are joined with commas so the message lists every accepted name.
      for (const std::string& name : param->enumTexts) accepted += (accepted.empty() ? "" : ", ") + name;
      throw HostError(kExitBadInput, what + ": \"" + text + "\" is neither a number nor one of " + accepted);
    }
    if (param && param->info.type == MPT_BOOL) {
      throw HostError(kExitBadInput, what + ": \"" + text + "\" is not a number, on/off or true/false");
    }
    // Any other parameter keeps ParseHostValue's plain not-a-number message.
    throw;
  }
  CheckRange(index, value, what);
  return value;
}

float PluginParams::ParseInUnit(const ParamDescription& param, const NumberWithUnit& typed, const std::string& what) const {
  // The unit list is rebuilt on each call from the parameter's description.
  const std::vector<TypedUnit> units = UnitsOf(param);
  const TypedUnit* unit = FindUnit(units, typed.unit);
  const std::string given = ShortNumber(typed.value) + typed.unit;
  if (!unit) {
    if (units.empty()) {
      throw HostError(kExitBadInput, what + ": \"" + given + "\": " + param.Label() + " takes a number without a unit");
    }
    std::string accepted;
    for (std::size_t k = 0; k < units.size(); ++k) {
      // Commas between names, and "or" before the last: for Hz and kHz this gives "Hz or kHz".
      accepted += (k == 0 ? "" : k + 1 == units.size() ? " or " : ", ") + units[k].name;
    }
    throw HostError(kExitBadInput, what + ": \"" + given + "\": " + param.Label() + " reads in " + accepted + ", not " +
                                       typed.unit);
  }
  const double host = ToHostValue(*unit, typed.value);
  const float value = static_cast<float>(host);
  // The negated comparison also rejects NaN. The message gives the range both on the host scale
  // and in the typed unit, converted back through FromHostValue.
  if (!std::isfinite(host) || !(value >= param.info.min && value <= param.info.max)) {
    throw HostError(kExitBadInput, what + ": " + given + (std::isfinite(host) ? " is " + ShortNumber(value) : " has no value") +
                                       " on its scale, outside its range " + ShortNumber(param.info.min) + " to " +
                                       ShortNumber(param.info.max) + " (" + ShortNumber(FromHostValue(*unit, param.info.min)) + " " +
                                       unit->name + " to " + ShortNumber(FromHostValue(*unit, param.info.max)) + " " +
                                       unit->name + ")");
  }
  return value;
}

void PluginParams::CheckRange(DWORD index, float value, const std::string& what) const {
  const ParamDescription* param = Find(index);
  if (!param) return;  // slots the plug-in does not describe take what it takes
  // Written as a negation so that NaN, which fails every comparison, is reported as out of range.
  if (!(value >= param->info.min && value <= param->info.max)) {
    throw HostError(kExitBadInput, what + ": " + ShortNumber(value) + " is outside its range " + ShortNumber(param->info.min) +
                                       " to " + ShortNumber(param->info.max));
  }
}

void PluginParams::Set(DWORD index, float value, const std::string& name) const {
  CheckRange(index, value, pluginName_ + ": " + name);
  if (const HRESULT hr = params_->SetParam(index, value); FAILED(hr)) {
    throw HostError(kExitBadInput, StatusMessage(pluginName_ + ": " + name, "the value was refused", hr));
  }
}

void PluginParams::AddEnvelope(DWORD index, const std::vector<EnvelopeSegment>& segments, const std::string& name) const {
  // Unpublished slots take fixed values only, so an envelope on one is refused before anything is
  // sent.
  if (const ParamDescription* param = Find(index); param && !param->published) {
    throw HostError(kExitBadInput, pluginName_ + ": " + param->Label() + " is a setting of the plug-in's page, which no host " +
                                       "automates; give it with --set or a preset");
  }
  // Both ends of every segment are checked before the envelope is passed to the plug-in, so a bad
  // segment sends nothing.
  for (const EnvelopeSegment& segment : segments) {
    CheckRange(index, segment.startValue, pluginName_ + ": " + name);
    CheckRange(index, segment.endValue, pluginName_ + ": " + name);
  }
  const HRESULT hr = params_->AddEnvelope(index, static_cast<DWORD>(segments.size()), segments.data());
  if (FAILED(hr)) {
    throw HostError(kExitBadInput, StatusMessage(pluginName_ + ": " + name, "the envelope was refused", hr));
  }
}
