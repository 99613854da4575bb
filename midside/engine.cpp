#include "midside/engine.h"

#include "midside/params.h"

namespace {
// Both effects read sample pairs, so only a stereo float input is taken; the output only
// has to be float (the host's own check already required equal rates and 1 or 2 channels).
HRESULT CheckStereoFloat(const WAVEFORMATEX& format) {
  const bool ok = format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT && format.nChannels == 2;
  return ok ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CheckFloat(const WAVEFORMATEX& format) {
  return format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CheckBothFloat(const WAVEFORMATEX& in, const WAVEFORMATEX& out) {
  return SUCCEEDED(CheckFloat(in)) && SUCCEEDED(CheckFloat(out)) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}
}  // namespace

MidSideEncoder::MidSideEncoder() : EffectFilter(midside::kEncoderClass, midside::kEncoderTable) {}

HRESULT MidSideEncoder::CheckInputFormat(const WAVEFORMATEX& format) { return CheckStereoFloat(format); }
HRESULT MidSideEncoder::CheckOutputFormat(const WAVEFORMATEX& format) { return CheckFloat(format); }
HRESULT MidSideEncoder::CheckTransform(const WAVEFORMATEX& in, const WAVEFORMATEX& out) {
  return CheckBothFloat(in, out);
}

namespace {
// Each pair is read before it is written, so `in` may be `out`. Sum and difference wider
// than float, halved, rounded to float: the float nearest (L ± R) / 2, which always fits (a
// float sum of two large samples would be infinite). Double suffices for the
// extended-precision result: with 53 >= 2 × 24 + 2 bits, the sum rounded to double and then
// to float is the correctly rounded float, exactly as through any wider type, and it
// vectorises where 80-bit arithmetic cannot. One loop per mode keeps each loop free of
// per-sample choices.
template <bool kKeepMid, bool kKeepSide>
void Encode(const float* in, float* out, std::int32_t frames) {
  for (std::int32_t frame = 0; frame < frames; ++frame) {
    const double left = in[2 * frame];
    const double right = in[2 * frame + 1];
    out[2 * frame] = kKeepMid ? static_cast<float>((left + right) * 0.5) : 0.0f;
    out[2 * frame + 1] = kKeepSide ? static_cast<float>((left - right) * 0.5) : 0.0f;
  }
}

// A second copy for processors with AVX2 runs twice as many pairs per instruction; the
// arithmetic, and so every sample, is the same.
[[gnu::target_clones("avx2", "default")]] void Encode(const float* in, float* out, std::int32_t frames, bool keepMid,
                                                      bool keepSide) {
  if (keepMid && keepSide) {
    Encode<true, true>(in, out, frames);
  } else if (keepMid) {
    Encode<true, false>(in, out, frames);
  } else {
    Encode<false, true>(in, out, frames);
  }
}
}  // namespace

HRESULT MidSideEncoder::Process(std::int64_t, AudioBlock* in, AudioBlock* out) {
  Stretch stretch;
  HRESULT status;
  if (!BeginProcess(in, out, stretch, &status)) return status;
  // A connection the format check would have refused: pass it on rather than read pairs
  // past the end of a mono stretch.
  if (stretch.channels != 2) {
    CopyThrough(stretch);
    return S_OK;
  }

  const midside::OutputMode mode = midside::OutputModeOf(Param(midside::kOutputMode));
  const bool keepMid = mode != midside::OutputMode::kSideOnly;
  const bool keepSide = mode != midside::OutputMode::kMidOnly;
  Encode(stretch.in, stretch.out, stretch.frames, keepMid, keepSide);
  return S_OK;
}

MidSideDecoder::MidSideDecoder() : EffectFilter(midside::kDecoderClass, midside::kDecoderTable) {}

HRESULT MidSideDecoder::CheckInputFormat(const WAVEFORMATEX& format) { return CheckStereoFloat(format); }
HRESULT MidSideDecoder::CheckOutputFormat(const WAVEFORMATEX& format) { return CheckFloat(format); }
HRESULT MidSideDecoder::CheckTransform(const WAVEFORMATEX& in, const WAVEFORMATEX& out) {
  return CheckBothFloat(in, out);
}

namespace {
// In double, rounded once to the float sample. A double holds at least 53 >= 2 × 24 + 2 bits
// of the exact sum, so the second rounding cannot differ from a single one: this is bit for
// bit the float sums M + S and M − S, overflow to infinity included. Each pair is read
// before it is written, so `in` may be `out`; an AVX2 copy as for the encoder.
[[gnu::target_clones("avx2", "default")]] void Decode(const float* in, float* out, std::int32_t frames) {
  for (std::int32_t frame = 0; frame < frames; ++frame) {
    const double mid = in[2 * frame];
    const double side = in[2 * frame + 1];
    out[2 * frame] = static_cast<float>(mid + side);
    out[2 * frame + 1] = static_cast<float>(mid - side);
  }
}
}  // namespace

HRESULT MidSideDecoder::Process(std::int64_t, AudioBlock* in, AudioBlock* out) {
  Stretch stretch;
  HRESULT status;
  if (!BeginProcess(in, out, stretch, &status)) return status;
  if (stretch.channels != 2) {  // as in the encoder
    CopyThrough(stretch);
    return S_OK;
  }

  Decode(stretch.in, stretch.out, stretch.frames);
  return S_OK;
}
