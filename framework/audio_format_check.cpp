/*
 * Rejects any proposed media type that is not uncompressed audio with a wave format of 16-bit PCM
 * or 32-bit float and one or two channels; a null type gives E_POINTER.
 */
#include "framework/audio_format_check.h"

HRESULT CheckAudioType(const AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  const WAVEFORMATEX* wave = MediaType::WaveFormatOf(*type);
  if (type->majortype != MEDIATYPE_Audio || type->bTemporalCompression || !wave) {
    return VFW_E_TYPE_NOT_ACCEPTED;
  }
  const bool pcm16 = (wave->wFormatTag == WAVE_FORMAT_PCM || wave->wFormatTag == WAVE_FORMAT_EXTENSIBLE) &&
                     wave->wBitsPerSample == 16;
  const bool float32 = (wave->wFormatTag == WAVE_FORMAT_IEEE_FLOAT && wave->wBitsPerSample == 32) ||
                       MediaType::IsExtensibleFloat(*type);
  if (!(pcm16 || float32) || wave->nChannels < 1 || wave->nChannels > 2) return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}
