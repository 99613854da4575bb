// A plug-in's parameters as the host sees them: descriptions through IMediaParamInfo,
// values through IMediaParams, names resolved to slot indices.
#pragma once

#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/media_params.h"

struct NumberWithUnit;

struct ParamDescription {
  DWORD index;
  MP_PARAMINFO info;
  std::vector<std::string> enumTexts;  // the names of an enumeration's values
  std::string reading;  // how the value reads in real units, where the unit misleads
  bool published = true;  // false: a slot of the plug-in's own, which no host automates
  std::vector<ParamUnitInfo> units;            // units its readings list gives
  std::vector<ParamGovernorInfo> governors;    // parameters whose mode can set it, likeliest first

  std::string Label() const;
  std::string Unit() const;
};

class PluginParams {
 public:
  // `object` is the plug-in's filter; `pluginName` names it in messages.
  PluginParams(IUnknown* object, std::string pluginName);

  // The published parameters, in index order.
  const std::vector<ParamDescription>& Published() const { return published_; }
  // The slots beyond them that the plug-in describes (settings of its page), in index order.
  const std::vector<ParamDescription>& Unpublished() const { return unpublished_; }
  // The number of slots (published and unpublished), as the saved settings count them.
  DWORD SlotCount() const { return slotCount_; }

  // A label (a published parameter's or a described slot's, case-insensitively) or a slot
  // index; throws HostError (exit 2) naming the parameter when there is no such one.
  DWORD Resolve(const std::string& name) const;
  // A host value for slot `index` from text: a number, a number in a unit the parameter
  // reads in ("250ms"), and where the slot names its values one of the names, for a switch
  // on/off/true/false (all case-insensitive). A described slot's value must lie in its
  // range. Throws HostError (exit 2) naming `what`.
  float ParseValue(DWORD index, const std::string& text, const std::string& what) const;
  // A number typed in a unit (SplitUnit's parts) as the host value, as ParseValue.
  float ParseInUnit(const ParamDescription& param, const NumberWithUnit& typed, const std::string& what) const;
  // Throws HostError (exit 2) when `value` lies outside a described slot's range.
  void CheckRange(DWORD index, float value, const std::string& what) const;
  // The described slot at `index` (published or not), or none.
  const ParamDescription* Find(DWORD index) const;

  // SetParam with a host value; throws HostError on refusal, and for a value outside a
  // described slot's range. AddEnvelope refuses an unpublished slot by name.
  void Set(DWORD index, float value, const std::string& name) const;
  void AddEnvelope(DWORD index, const std::vector<EnvelopeSegment>& segments, const std::string& name) const;

  IMediaParams* Params() const { return params_.Get(); }

 private:
  std::string pluginName_;
  ComPtr<IMediaParams> params_;
  ComPtr<IMediaParamInfo> info_;
  std::vector<ParamDescription> published_;
  std::vector<ParamDescription> unpublished_;
  DWORD slotCount_ = 0;
};

// A host value from text, locale-independent; throws HostError naming `what` otherwise.
float ParseHostValue(const std::string& text, const std::string& what);
// UTF-16 to UTF-8, for labels and units.
std::string Narrow(const char16_t* text);
