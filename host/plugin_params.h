// A plug-in's parameters as the host sees them: descriptions through IMediaParamInfo,
// values through IMediaParams, names resolved to slot indices.
#pragma once

#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/media_params.h"

struct ParamDescription {
  DWORD index;
  MP_PARAMINFO info;
  std::vector<std::string> enumTexts;  // the names of an enumeration's values
  std::string reading;  // how the value reads in real units, where the unit misleads

  std::string Label() const;
  std::string Unit() const;
};

class PluginParams {
 public:
  // `object` is the plug-in's filter; `pluginName` names it in messages.
  PluginParams(IUnknown* object, std::string pluginName);

  // The published parameters, in index order.
  const std::vector<ParamDescription>& Published() const { return published_; }
  // The number of slots (published and unpublished), as the saved settings count them.
  DWORD SlotCount() const { return slotCount_; }

  // A label (as GetParamInfo gives it, case-insensitively) or a slot index; throws
  // HostError (exit 2) naming the parameter when there is no such one.
  DWORD Resolve(const std::string& name) const;
  // A host value for slot `index` from text: a number, and for a published enumeration one
  // of its texts, for a switch on/off/true/false (all case-insensitive). A published
  // parameter's value must lie in its range. Throws HostError (exit 2) naming `what`.
  float ParseValue(DWORD index, const std::string& text, const std::string& what) const;
  // Throws HostError (exit 2) when `value` lies outside a published parameter's range.
  void CheckRange(DWORD index, float value, const std::string& what) const;
  // The published parameter at `index`, or none for an unpublished slot.
  const ParamDescription* Find(DWORD index) const;

  // SetParam with a host value; throws HostError on refusal, and for a value outside a
  // published parameter's range.
  void Set(DWORD index, float value, const std::string& name) const;
  void AddEnvelope(DWORD index, const std::vector<EnvelopeSegment>& segments, const std::string& name) const;

  IMediaParams* Params() const { return params_.Get(); }

 private:
  std::string pluginName_;
  ComPtr<IMediaParams> params_;
  ComPtr<IMediaParamInfo> info_;
  std::vector<ParamDescription> published_;
  DWORD slotCount_ = 0;
};

// A host value from text, locale-independent; throws HostError naming `what` otherwise.
float ParseHostValue(const std::string& text, const std::string& what);
// UTF-16 to UTF-8, for labels and units.
std::string Narrow(const char16_t* text);
