#include "vinyl/engine.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "vinyl/params.h"
#include "vinyl/stylus_step.h"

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

// kRamping false when neither parameter moves during the call: a held value is left as it is
// by Advance (a held volume of −0 is silence, never run here), so skipping it changes no
// sample and keeps the mass a constant of the loop.
template <int kChannels, bool kRamping>
bool RunStylus(const float* in, float* out, std::int32_t frames, float (&memory1)[2], float (&memory2)[2],
               const RunningParam& massFrom, const RunningParam& volumeFrom) {
  // Memories and parameters in locals of their own: through the caller's objects, every
  // output store (which might alias them) would send them through memory again, a store
  // and a reload more on the serial chain.
  float y1[2] = {memory1[0], memory1[1]};
  float y2[2] = {memory2[0], memory2[1]};
  RunningParam mass = massFrom;
  RunningParam volume = volumeFrom;
  bool limited = false;
  for (std::int32_t frame = 0; frame < frames; ++frame) {
    // Unrolled, so that each channel's memories stay in registers.
#pragma GCC unroll 2
    for (int c = 0; c < kChannels; ++c) {
      const double y = vinyl::StylusStep(in[c], y1[c], y2[c], mass.value, limited);  // read before written
      out[c] = static_cast<float>(y * volume.value);
      // A position that is not a finite float (from a non-finite input sample), or one far
      // beyond any the stylus reaches from input within ±1e4 (a burst of huge samples), would
      // stay in the memories for good, its momentum outrunning the softened force: the
      // output passes it on, the channel restarts from rest.
      const float position = static_cast<float>(y);
      if (std::fabs(position) <= vinyl::kPositionLimit) {
        y2[c] = y1[c];
        y1[c] = position;
      } else {
        y1[c] = y2[c] = 0.0f;
      }
    }
    in += kChannels;
    out += kChannels;
    if constexpr (kRamping) {
      mass.Advance();
      volume.Advance();
    }
  }
  for (int c = 0; c < 2; ++c) {
    memory1[c] = y1[c];
    memory2[c] = y2[c];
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
  const bool ramping = mass.Ramping() || volume.Ramping();
  const auto run = stretch.channels == 2 ? (ramping ? &RunStylus<2, true> : &RunStylus<2, false>)
                                         : (ramping ? &RunStylus<1, true> : &RunStylus<1, false>);
  const bool limited = run(stretch.in, stretch.out, stretch.frames, y1, y2, mass, volume);
  for (int c = 0; c < 2; ++c) channels_[c] = Channel{y1[c], y2[c]};

  Status().WriteStatus(FlagBits(limited));  // also for a call of zero frames
  return S_OK;
}
