// Media types: what a pin connection carries. Audio types hold a wave format block.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/task_memory.h"
#include "platform/unknown.h"
#include "platform/wave_format.h"

inline constexpr GUID GUID_NULL{};
inline constexpr GUID MEDIATYPE_Audio = MakeGuid("{73647561-0000-0010-8000-00AA00389B71}");
inline constexpr GUID MEDIASUBTYPE_PCM = MakeGuid("{00000001-0000-0010-8000-00AA00389B71}");
inline constexpr GUID MEDIASUBTYPE_IEEE_FLOAT = MakeGuid("{00000003-0000-0010-8000-00AA00389B71}");
inline constexpr GUID FORMAT_WaveFormatEx = MakeGuid("{05589F81-C356-11CE-BF01-00AA0055595A}");

struct AM_MEDIA_TYPE {
  GUID majortype;
  GUID subtype;
  BOOL bFixedSizeSamples;
  BOOL bTemporalCompression;
  ULONG lSampleSize;
  GUID formattype;
  IUnknown* pUnk;      // unused, always none here
  ULONG cbFormat;      // bytes at pbFormat
  BYTE* pbFormat;      // task-allocated
};

// Copies `from` into `to` (which holds nothing yet); E_OUTOFMEMORY leaves `to` empty.
HRESULT CopyMediaType(AM_MEDIA_TYPE* to, const AM_MEDIA_TYPE* from);
// Frees the format block and clears the type.
void FreeMediaType(AM_MEDIA_TYPE& type);
// A task-allocated copy, for handing to a caller who frees it with DeleteMediaType.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* from);
void DeleteMediaType(AM_MEDIA_TYPE* type);

// An owned media type with value semantics.
class MediaType {
 public:
  MediaType() : type_{} {}
  explicit MediaType(const AM_MEDIA_TYPE& type);
  MediaType(const MediaType& other) : MediaType(other.type_) {}
  MediaType& operator=(const MediaType& other);
  ~MediaType() { FreeMediaType(type_); }

  // Uncompressed audio with this wave format (subtype from its tag).
  static MediaType Audio(const WAVEFORMATEX& format);

  const AM_MEDIA_TYPE& Get() const { return type_; }
  bool Empty() const { return type_.majortype == GUID_NULL; }
  // The wave format when the type has one of at least 18 bytes, else none.
  const WAVEFORMATEX* Wave() const { return WaveFormatOf(type_); }
  static const WAVEFORMATEX* WaveFormatOf(const AM_MEDIA_TYPE& type);
  // Whether the type is the extensible form of 32-bit float: a whole 40-byte block with
  // the IEEE-float subformat and 32 valid bits in 32.
  static bool IsExtensibleFloat(const AM_MEDIA_TYPE& type);
  // The wave format as the effects take it: the header itself, or for the extensible form
  // of 32-bit float the plain float header it stands for (tag 3, no extra bytes). The type
  // must have a wave format.
  static WAVEFORMATEX PlainWaveFormatOf(const AM_MEDIA_TYPE& type);

 private:
  AM_MEDIA_TYPE type_;
};
