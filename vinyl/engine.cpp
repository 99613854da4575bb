#include "vinyl/engine.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "vinyl/params.h"

namespace {
bool IsFloatOneOrTwoChannels(const WAVEFORMATEX& format) {
  return format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT && (format.nChannels == 1 || format.nChannels == 2);
}

// The flag in the slot's first byte in memory, the other three zero, whatever the byte
// order: the page reads the four bytes, not a number.
constexpr std::uint32_t FlagBits(bool limited) {
  const std::array<std::uint8_t, 4> bytes{static_cast<std::uint8_t>(limited ? 1 : 0), 0, 0, 0};
  return std::bit_cast<std::uint32_t>(bytes);
}

// Beyond this force (in either direction) the stylus can no longer follow the groove.
constexpr double kForceLimit = 0.25;

// One channel's step: the new position y, unrounded (the output is y × g, rounded once).
// A mass of 0 or below (host value 0 of `Drive`), or not a number, is taken as the limit
// of an ever lighter stylus: it needs no force, so it tracks the input exactly.
inline double StylusStep(float x, float y1, float y2, float m, bool& limited) {
  if (!(m > 0.0f)) return x;
  const double mass = m;
  double a = mass * (double{x} - y1 - y1 + y2);  // the force that puts the stylus onto x
  if (a > kForceLimit) {
    a = 0.5 * std::sqrt(a);
    limited = true;
  } else if (a < -kForceLimit) {
    a = -0.5 * std::sqrt(-a);
    limited = true;
  }
  return a / mass + 2.0 * y1 - y2;
}

template <int kChannels>
bool RunStylus(const float* in, float* out, std::int32_t frames, float (&y1)[2], float (&y2)[2],
               RunningParam mass, RunningParam volume) {
  bool limited = false;
  for (std::int32_t frame = 0; frame < frames; ++frame) {
    for (int c = 0; c < kChannels; ++c) {
      const double y = StylusStep(in[c], y1[c], y2[c], mass.value, limited);  // read before written
      out[c] = static_cast<float>(y * volume.value);
      // A position that is not a finite float (from a non-finite input sample) would stay
      // in the memories for good: the output passes it on, the channel restarts from rest.
      const float position = static_cast<float>(y);
      if (std::isfinite(position)) {
        y2[c] = y1[c];
        y1[c] = position;
      } else {
        y1[c] = y2[c] = 0.0f;
      }
    }
    in += kChannels;
    out += kChannels;
    mass.Advance();
    volume.Advance();
  }
  return limited;
}
}  // namespace

VinylStylus::VinylStylus() : EffectFilter(vinyl::kClass, vinyl::kTable, &StatusSlotParams::Create) {}

HRESULT VinylStylus::CheckInputFormat(const WAVEFORMATEX& format) {
  return IsFloatOneOrTwoChannels(format) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}
HRESULT VinylStylus::CheckOutputFormat(const WAVEFORMATEX& format) { return CheckInputFormat(format); }
HRESULT VinylStylus::CheckTransform(const WAVEFORMATEX& in, const WAVEFORMATEX& out) {
  const bool ok = IsFloatOneOrTwoChannels(in) && IsFloatOneOrTwoChannels(out);
  return ok ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT VinylStylus::OnStart() {
  channels_[0] = channels_[1] = Channel{};
  return S_OK;
}

HRESULT VinylStylus::Process(std::int64_t, AudioBlock* in, AudioBlock* out) {
  Stretch stretch;
  HRESULT status;
  if (!BeginProcess(in, out, stretch, &status)) return status;  // state and slot untouched
  // A connection the format check would have refused: pass it on; the state covers two
  // channels only.
  if (stretch.channels != 1 && stretch.channels != 2) {
    CopyThrough(stretch);
    return S_OK;
  }

  const RunningParam mass(Ramp(vinyl::kDrive));
  const RunningParam volume(Ramp(vinyl::kVolOut));
  // A volume of 0 that stays there: silent output, the stylus frozen, the slot untouched.
  if (volume.HeldAtZero()) {
    MarkSilent(*out);
    return S_OK;
  }

  float y1[2] = {channels_[0].y1, channels_[1].y1};
  float y2[2] = {channels_[0].y2, channels_[1].y2};
  const bool limited =
      stretch.channels == 2
          ? RunStylus<2>(stretch.in, stretch.out, stretch.frames, y1, y2, mass, volume)
          : RunStylus<1>(stretch.in, stretch.out, stretch.frames, y1, y2, mass, volume);
  for (int c = 0; c < 2; ++c) channels_[c] = Channel{y1[c], y2[c]};

  Status().WriteStatus(FlagBits(limited));  // also for a call of zero frames
  return S_OK;
}
