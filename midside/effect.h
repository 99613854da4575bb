// The mid/side encoder and decoder effects: their engines on the framework's pass.
#pragma once

#include "framework/effect_filter.h"
#include "midside/engine.h"

class MidSideEncoder final : public EffectFilter {
 public:
  MidSideEncoder();  // any thread

  // Format negotiation, filter lock held: interleaved float, and the input exactly stereo.
  HRESULT CheckInputFormat(const WAVEFORMATEX& format) override;
  HRESULT CheckOutputFormat(const WAVEFORMATEX& format) override;
  HRESULT CheckTransform(const WAVEFORMATEX& in, const WAVEFORMATEX& out) override;
  // streaming thread, filter lock held; real-time: no allocation, no lock, no I/O.
  HRESULT Process(std::int64_t position, AudioBlock* in, AudioBlock* out) override;

 private:
  const MidSideEncoderEngine engine_;
};

class MidSideDecoder final : public EffectFilter {
 public:
  MidSideDecoder();  // any thread

  // Format negotiation, filter lock held: interleaved float, and the input exactly stereo.
  HRESULT CheckInputFormat(const WAVEFORMATEX& format) override;
  HRESULT CheckOutputFormat(const WAVEFORMATEX& format) override;
  HRESULT CheckTransform(const WAVEFORMATEX& in, const WAVEFORMATEX& out) override;
  // streaming thread, filter lock held; real-time: no allocation, no lock, no I/O.
  HRESULT Process(std::int64_t position, AudioBlock* in, AudioBlock* out) override;

 private:
  const MidSideDecoderEngine engine_;
};
