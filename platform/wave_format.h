// The 18-byte wave format header a connection's audio format begins with.
#pragma once

#include <cstdint>

#include "platform/guid.h"

inline constexpr std::uint16_t WAVE_FORMAT_PCM = 1;
inline constexpr std::uint16_t WAVE_FORMAT_IEEE_FLOAT = 3;
inline constexpr std::uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

#pragma pack(push, 2)
struct WAVEFORMATEX {
  std::uint16_t wFormatTag;
  std::uint16_t nChannels;
  std::uint32_t nSamplesPerSec;   // frames per second
  std::uint32_t nAvgBytesPerSec;
  std::uint16_t nBlockAlign;      // bytes per frame
  std::uint16_t wBitsPerSample;
  std::uint16_t cbSize;           // bytes of format data after these 18
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

// The extensible form (tag WAVE_FORMAT_EXTENSIBLE, cbSize 22): the sample format named by a
// subformat identifier instead of the tag, as the platform's parsers offer 32-bit float.
#pragma pack(push, 2)
struct WAVEFORMATEXTENSIBLE {
  WAVEFORMATEX Format;
  std::uint16_t wValidBitsPerSample;
  std::uint32_t dwChannelMask;
  GUID SubFormat;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEXTENSIBLE) == 40);

// Interleaved 32-bit float at `rate` with `channels` channels.
constexpr WAVEFORMATEX FloatWaveFormat(std::uint32_t rate, std::uint16_t channels) {
  const auto blockAlign = static_cast<std::uint16_t>(4 * channels);
  return {WAVE_FORMAT_IEEE_FLOAT, channels, rate, rate * blockAlign, blockAlign, 32, 0};
}
