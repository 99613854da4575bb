// The tape delay's parameter automation: with Link on, setting or automating one side's delay,
// feedback, crossfeed or mix sets the other side's too; with tempo sync on, setting Tempo
// rewrites both delays to one beat at that tempo.
#pragma once

#include "framework/param_automation.h"

class TapeDelayAutomation final : public ParamAutomation {
 public:
  // An AutomationMaker: the tape delay's automation.
  static ParamAutomation* Create(IUnknown* filter, const ParamTable& table);

  HRESULT STDMETHODCALLTYPE SetParam(DWORD index, MP_DATA value) override;
  HRESULT STDMETHODCALLTYPE AddEnvelope(DWORD index, DWORD count, const EnvelopeSegment* segments) override;

 private:
  using ParamAutomation::ParamAutomation;

  // The slot that mirrors `index` while Link is on, or `index` itself.
  DWORD LinkedPartner(DWORD index);
  // Setting Tempo to `tempo` (tenths of a beat per minute).
  HRESULT SetTempo(MP_DATA tempo);
};
