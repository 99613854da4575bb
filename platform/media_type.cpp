/*
 * Manages media types whose format blocks live in task memory. CopyMediaType deep-copies the block
 * and FreeMediaType releases it, while CreateMediaType and DeleteMediaType wrap a task-allocated
 * struct around that pair for handing across interfaces. MediaType owns one AM_MEDIA_TYPE through
 * the same pair, and its static helpers read the wave format out of an audio type.
 */
#include "platform/media_type.h"

#include <cstring>

HRESULT CopyMediaType(AM_MEDIA_TYPE* to, const AM_MEDIA_TYPE* from) {
  if (!to || !from) return E_POINTER;
  *to = *from;
  // The copy takes no interface pointer, and its block pointer starts cleared, so an empty source
  // or a failed allocation never leaves `to` aliasing `from`'s block.
  to->pUnk = nullptr;
  to->pbFormat = nullptr;
  to->cbFormat = 0;
  if (from->cbFormat > 0 && from->pbFormat) {
    to->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(from->cbFormat));
    if (!to->pbFormat) {
      *to = AM_MEDIA_TYPE{};
      return E_OUTOFMEMORY;
    }
    std::memcpy(to->pbFormat, from->pbFormat, from->cbFormat);
    to->cbFormat = from->cbFormat;
  }
  return S_OK;
}

void FreeMediaType(AM_MEDIA_TYPE& type) {
  CoTaskMemFree(type.pbFormat);
  type = AM_MEDIA_TYPE{};
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* from) {
  auto* type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (!type) return nullptr;
  if (FAILED(CopyMediaType(type, from))) {
    CoTaskMemFree(type);
    return nullptr;
  }
  return type;
}

void DeleteMediaType(AM_MEDIA_TYPE* type) {
  if (!type) return;
  FreeMediaType(*type);
  CoTaskMemFree(type);
}

// The copy's status is not checked; on out-of-memory type_ stays zeroed, so Empty() reports true.
MediaType::MediaType(const AM_MEDIA_TYPE& type) : type_{} { CopyMediaType(&type_, &type); }

MediaType& MediaType::operator=(const MediaType& other) {
  if (this != &other) {
    FreeMediaType(type_);
    CopyMediaType(&type_, &other.type_);
  }
  return *this;
}

MediaType MediaType::Audio(const WAVEFORMATEX& format) {
  AM_MEDIA_TYPE type{};
  type.majortype = MEDIATYPE_Audio;
  type.subtype = format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT ? MEDIASUBTYPE_IEEE_FLOAT : MEDIASUBTYPE_PCM;
  type.bFixedSizeSamples = 1;
  type.lSampleSize = format.nBlockAlign;
  type.formattype = FORMAT_WaveFormatEx;
  type.cbFormat = sizeof(WAVEFORMATEX);
  // The caller's format is only borrowed until the constructor copies it into task memory.
  type.pbFormat = reinterpret_cast<BYTE*>(const_cast<WAVEFORMATEX*>(&format));
  return MediaType(type);  // copies the format block
}

const WAVEFORMATEX* MediaType::WaveFormatOf(const AM_MEDIA_TYPE& type) {
  if (type.cbFormat < sizeof(WAVEFORMATEX) || !type.pbFormat) return nullptr;
  return reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
}

bool MediaType::IsExtensibleFloat(const AM_MEDIA_TYPE& type) {
  const WAVEFORMATEX* wave = WaveFormatOf(type);
  // The header's own cbSize must also claim the 22 extension bytes, so a 40-byte block whose
  // cbSize says less is not taken as extensible.
  if (!wave || wave->wFormatTag != WAVE_FORMAT_EXTENSIBLE || type.cbFormat < sizeof(WAVEFORMATEXTENSIBLE) ||
      wave->cbSize < sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX)) {
    return false;
  }
  WAVEFORMATEXTENSIBLE extensible;
  // The block is copied out rather than cast before its subformat GUID is compared.
  std::memcpy(&extensible, type.pbFormat, sizeof extensible);
  return extensible.SubFormat == MEDIASUBTYPE_IEEE_FLOAT && extensible.Format.wBitsPerSample == 32 &&
         extensible.wValidBitsPerSample == 32;
}

WAVEFORMATEX MediaType::PlainWaveFormatOf(const AM_MEDIA_TYPE& type) {
  // Other extensible forms pass through unchanged with their tag and cbSize.
  WAVEFORMATEX wave = *WaveFormatOf(type);
  if (IsExtensibleFloat(type)) {
    wave.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    wave.cbSize = 0;
  }
  return wave;
}
