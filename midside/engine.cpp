#include "midside/engine.h"

#include <cstring>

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
// Frames per chunk: each chunk is read whole before any of it is written, so `in` may be
// `out` and the loop still runs on vectors (a compiler cannot vectorise a loop whose
// output may overlap its input sample by sample).
constexpr std::int32_t kChunkFrames = 16;

// Sum and difference wider than float, halved, rounded to float: the float nearest
// (L ± R) / 2, which always fits (a float sum of two large samples would be infinite).
// Double suffices for the extended-precision result: with 53 >= 2 × 24 + 2 bits, the sum
// rounded to double and then to float is the correctly rounded float, exactly as through
// any wider type, and it vectorises where 80-bit arithmetic cannot.
template <bool kKeepMid, bool kKeepSide>
[[gnu::always_inline]] inline void EncodePair(const float* in, float* out) {
  const double left = in[0];  // both read before either is written
  const double right = in[1];
  out[0] = kKeepMid ? static_cast<float>((left + right) * 0.5) : 0.0f;
  out[1] = kKeepSide ? static_cast<float>((left - right) * 0.5) : 0.0f;
}

template <bool kKeepMid, bool kKeepSide>
[[gnu::always_inline]] inline void EncodeFrames(const float* in, float* out, std::int32_t frames) {
  std::int32_t first = 0;
  for (; first + kChunkFrames <= frames; first += kChunkFrames) {
    float pairs[2 * kChunkFrames];
    float coded[2 * kChunkFrames];
    std::memcpy(pairs, in + 2 * first, sizeof pairs);
    for (std::int32_t frame = 0; frame < kChunkFrames; ++frame) {
      EncodePair<kKeepMid, kKeepSide>(pairs + 2 * frame, coded + 2 * frame);
    }
    std::memcpy(out + 2 * first, coded, sizeof coded);
  }
  for (; first < frames; ++first) EncodePair<kKeepMid, kKeepSide>(in + 2 * first, out + 2 * first);
}

// One loop per mode keeps each loop free of per-sample choices; copies for processors
// with AVX-512 and AVX2 run more pairs per instruction, with the same arithmetic and so
// the same samples.
[[gnu::target_clones("avx512f", "avx2", "default")]] void Encode(const float* in, float* out, std::int32_t frames,
                                                                 bool keepMid, bool keepSide) {
  if (keepMid && keepSide) {
    EncodeFrames<true, true>(in, out, frames);
  } else if (keepMid) {
    EncodeFrames<true, false>(in, out, frames);
  } else {
    EncodeFrames<false, true>(in, out, frames);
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
// bit the float sums M + S and M − S, overflow to infinity included. In chunks read before
// they are written, so `in` may be `out`; vector copies as for the encoder.
[[gnu::always_inline]] inline void DecodePair(const float* in, float* out) {
  const double mid = in[0];  // both read before either is written
  const double side = in[1];
  out[0] = static_cast<float>(mid + side);
  out[1] = static_cast<float>(mid - side);
}

[[gnu::target_clones("avx512f", "avx2", "default")]] void Decode(const float* in, float* out, std::int32_t frames) {
  std::int32_t first = 0;
  for (; first + kChunkFrames <= frames; first += kChunkFrames) {
    float pairs[2 * kChunkFrames];
    float decoded[2 * kChunkFrames];
    std::memcpy(pairs, in + 2 * first, sizeof pairs);
    for (std::int32_t frame = 0; frame < kChunkFrames; ++frame) DecodePair(pairs + 2 * frame, decoded + 2 * frame);
    std::memcpy(out + 2 * first, decoded, sizeof decoded);
  }
  for (; first < frames; ++first) DecodePair(in + 2 * first, out + 2 * first);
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
