#include "midside/effect.h"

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

MidSideEncoder::MidSideEncoder()
    : EffectFilter(midside::kEncoderClass, midside::kEncoderTable) {}

HRESULT MidSideEncoder::CheckInputFormat(const WAVEFORMATEX& format) { return CheckStereoFloat(format); }
HRESULT MidSideEncoder::CheckOutputFormat(const WAVEFORMATEX& format) { return CheckFloat(format); }
HRESULT MidSideEncoder::CheckTransform(const WAVEFORMATEX& in, const WAVEFORMATEX& out) {
  return CheckBothFloat(in, out);
}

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
  engine_.Run(stretch.in, stretch.out, stretch.frames, keepMid, keepSide);
  return S_OK;
}

MidSideDecoder::MidSideDecoder()
    : EffectFilter(midside::kDecoderClass, midside::kDecoderTable) {}

HRESULT MidSideDecoder::CheckInputFormat(const WAVEFORMATEX& format) { return CheckStereoFloat(format); }
HRESULT MidSideDecoder::CheckOutputFormat(const WAVEFORMATEX& format) { return CheckFloat(format); }
HRESULT MidSideDecoder::CheckTransform(const WAVEFORMATEX& in, const WAVEFORMATEX& out) {
  return CheckBothFloat(in, out);
}

HRESULT MidSideDecoder::Process(std::int64_t, AudioBlock* in, AudioBlock* out) {
  Stretch stretch;
  HRESULT status;
  if (!BeginProcess(in, out, stretch, &status)) return status;
  if (stretch.channels != 2) {  // as in the encoder
    CopyThrough(stretch);
    return S_OK;
  }

  engine_.Run(stretch.in, stretch.out, stretch.frames);
  return S_OK;
}
