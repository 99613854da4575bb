// A trivial effect for exercising the framework: a gain, ramped per frame while automated,
// plus unread spare parameters so that many published slots can carry envelopes.
#pragma once

#include "framework/effect_filter.h"

class GainEffect final : public EffectFilter {
 public:
  static constexpr CLSID kClsid = MakeGuid("{5C7C1A0E-3B4D-4E0B-9E57-8F0E6A1D2C31}");
  static constexpr FilterClass kClass{kClsid, "Vantrel Example Gain",
                                      MakeGuid("{4A455C0D-4E90-4486-8659-003308E11FC3}"),
                                      "Vantrel Example Gain Properties", kEffectHostList};
  static constexpr std::uint32_t kGain = 1;
  static constexpr std::uint32_t kPublished = 16;

  GainEffect();
  HRESULT Process(std::int64_t position, AudioBlock* in, AudioBlock* out) override;

  // What the last calls of Process saw, for tests of the pass.
  struct Call {
    std::int64_t position;
    std::int32_t frames;
    std::int32_t byteOffset;
    bool inputPending;
  };
  static constexpr int kCallLog = 64;
  Call calls[kCallLog] = {};
  int callCount = 0;  // counts past kCallLog; only the first kCallLog are kept

  // When set, a stretch whose position lies in [silenceFrom, silenceTo) is marked silent
  // instead of processed, as an effect does when its output is pure silence.
  std::int64_t silenceFrom = -1;
  std::int64_t silenceTo = -1;
  // When set, Process fails with this status at the given stretch position.
  std::int64_t failAt = -1;
  HRESULT failure = E_FAIL;
};

const ParamTable& GainEffectTable();

// A gain effect with float formats at `rate` and `channels` on both sides, delivering to
// `output`, as a host leaves it after connecting; empty when it cannot be created.
ComPtr<GainEffect> ConnectGainEffect(SampleOutput* output, std::uint32_t rate = 44100,
                                     std::uint16_t channels = 2);
