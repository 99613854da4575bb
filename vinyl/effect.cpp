#include "vinyl/effect.h"

#include <array>
#include <bit>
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
}  // namespace

VinylStylus::VinylStylus() : EffectFilter(vinyl::kClass, vinyl::kTable, &StatusSlotAutomation::Create) {}

HRESULT VinylStylus::CheckInputFormat(const WAVEFORMATEX& format) {
  return IsFloatOneOrTwoChannels(format) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}
HRESULT VinylStylus::CheckOutputFormat(const WAVEFORMATEX& format) { return CheckInputFormat(format); }
HRESULT VinylStylus::CheckTransform(const WAVEFORMATEX& in, const WAVEFORMATEX& out) {
  const bool ok = IsFloatOneOrTwoChannels(in) && IsFloatOneOrTwoChannels(out);
  return ok ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT VinylStylus::OnStart() {
  engine_.Reset();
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

  const bool limited = engine_.Run(stretch.in, stretch.out, stretch.frames, stretch.channels, mass, volume);

  Status().WriteStatus(FlagBits(limited));  // also for a call of zero frames
  return S_OK;
}
