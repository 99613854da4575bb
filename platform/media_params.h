// The media-parameter interfaces through which a host reads a plug-in's parameter
// descriptions and sets values and automation envelopes, with their standard records.
#pragma once

#include <cstdint>

#include "platform/unknown.h"

using WCHAR = char16_t;  // interface texts are UTF-16
using MP_DATA = float;
using MP_TIMEDATA = DWORD;

inline constexpr IID IID_IMediaParamInfo = MakeGuid("{6D6CBB60-A223-44AA-842F-A2F06750BE6D}");
inline constexpr IID IID_IMediaParams = MakeGuid("{6D6CBB61-A223-44AA-842F-A2F06750BE6E}");
// The reference-time format: envelope times are signed 64-bit counts of 100-ns units.
inline constexpr GUID GUID_TIME_REFERENCE = MakeGuid("{93AD712B-DAA0-4FFE-BC81-B0CE500FCDD9}");

// Parameter types.
inline constexpr std::int32_t MPT_INT = 0;
inline constexpr std::int32_t MPT_FLOAT = 1;
inline constexpr std::int32_t MPT_BOOL = 2;
inline constexpr std::int32_t MPT_ENUM = 3;

// Curve codes; as capability bits they say which curves a parameter supports.
inline constexpr std::int32_t MP_CURVE_JUMP = 1;
inline constexpr std::int32_t MP_CURVE_LINEAR = 2;
inline constexpr std::int32_t MP_CURVE_SQUARE = 4;
inline constexpr std::int32_t MP_CURVE_INVSQUARE = 8;
inline constexpr std::int32_t MP_CURVE_SINE = 16;

// Index that addresses every published parameter at once.
inline constexpr DWORD kAllParams = 0xFFFFFFFF;

// The standard's 148-byte parameter description.
struct MP_PARAMINFO {
  std::int32_t type;   // MPT_*
  std::uint32_t caps;  // MP_CURVE_* bits
  MP_DATA min;         // lowest host value
  MP_DATA max;         // highest host value
  MP_DATA neutral;     // default host value
  WCHAR unit[32];      // zero-terminated, zero-padded
  WCHAR label[32];
};
static_assert(sizeof(MP_PARAMINFO) == 148);

// The standard's 32-byte envelope segment: a curve from one host value at `start` to
// another at `end`.
struct EnvelopeSegment {
  std::int64_t start;  // 100-ns units
  std::int64_t end;    // 100-ns units
  MP_DATA startValue;
  MP_DATA endValue;
  std::int32_t curve;  // MP_CURVE_*
  std::uint32_t flags; // stored and compared, never interpreted
};
static_assert(sizeof(EnvelopeSegment) == 32);

struct IMediaParamInfo : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetParamCount(DWORD* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetParamInfo(DWORD index, MP_PARAMINFO* info) = 0;
  // The caller frees the text with CoTaskMemFree.
  virtual HRESULT STDMETHODCALLTYPE GetParamText(DWORD index, WCHAR** text) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNumTimeFormats(DWORD* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSupportedTimeFormat(DWORD index, GUID* format) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentTimeFormat(GUID* format, MP_TIMEDATA* data) = 0;

 protected:
  ~IMediaParamInfo() = default;
};

// Our own companion of IMediaParamInfo: how a published parameter's host value reads in
// real units where its unit text alone would mislead ("tenths of a millisecond").
inline constexpr IID IID_IParamReadings = MakeGuid("{3F0B6A52-9C1E-4D7A-B8E4-2C5D7A9F1E63}");

// How a value typed in a unit becomes the host value.
inline constexpr std::int32_t kUnitScaled = 0;       // host = offset + factor × value
inline constexpr std::int32_t kUnitLogarithmic = 1;  // host = offset + factor × ln(value)
inline constexpr std::int32_t kUnitDecibels = 2;     // host = factor × 10^(value / 20)

// A unit a published parameter's value may be given in. Where a parameter has any, they are
// all it reads in; where it has none, its unit text is taken at its word.
struct ParamUnitInfo {
  double factor;
  double offset;
  std::int32_t scale;  // kUnit*
  char name[12];       // as typed: "ms", "Hz", "BPM", "dB"; zero-terminated
};
static_assert(sizeof(ParamUnitInfo) == 32);

// A parameter whose mode lets the plug-in set another on its own: it does so while the
// governing parameter's value lies in `from` .. `to`.
struct ParamGovernorInfo {
  DWORD index;
  MP_DATA from;
  MP_DATA to;
};
static_assert(sizeof(ParamGovernorInfo) == 12);

struct IParamReadings : IUnknown {
  // S_OK with the text (cut to fit, always terminated); S_FALSE and an empty text when the
  // unit says it all; E_INVALIDARG for an unpublished index or no room; E_POINTER for none.
  virtual HRESULT STDMETHODCALLTYPE GetReading(DWORD index, char* buffer, DWORD size) = 0;
  // The `which`-th unit of a published parameter (from 0): S_OK, or S_FALSE past its last.
  // E_INVALIDARG for an unpublished index; E_POINTER for no record.
  virtual HRESULT STDMETHODCALLTYPE GetUnit(DWORD index, DWORD which, ParamUnitInfo* unit) = 0;
  // The `which`-th parameter whose mode can set this one, the likeliest cause first;
  // results as GetUnit's.
  virtual HRESULT STDMETHODCALLTYPE GetGovernor(DWORD index, DWORD which, ParamGovernorInfo* governor) = 0;

 protected:
  ~IParamReadings() = default;
};

// The slots a plug-in keeps beyond the host's parameters, which its page and its saved
// settings use and no host automates: described for the suite's own host, which sets them
// by name. Records and texts as IMediaParamInfo gives them for a published parameter.
inline constexpr IID IID_IUnpublishedParams = MakeGuid("{7C2E91D4-5B3A-4F08-9E61-D0A4B8C35F27}");
struct IUnpublishedParams : IUnknown {
  // E_INVALIDARG for a published slot, an unused one or one beyond the slots.
  virtual HRESULT STDMETHODCALLTYPE GetSlotInfo(DWORD index, MP_PARAMINFO* info) = 0;
  // Label, unit, the value names where the page shows names, and an empty string; the
  // caller frees the list with CoTaskMemFree.
  virtual HRESULT STDMETHODCALLTYPE GetSlotText(DWORD index, WCHAR** text) = 0;

 protected:
  ~IUnpublishedParams() = default;
};

struct IMediaParams : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetParam(DWORD index, MP_DATA* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetParam(DWORD index, MP_DATA value) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddEnvelope(DWORD index, DWORD count, const EnvelopeSegment* segments) = 0;
  virtual HRESULT STDMETHODCALLTYPE FlushEnvelope(DWORD index, std::int64_t start, std::int64_t end) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetTimeFormat(GUID format, MP_TIMEDATA data) = 0;

 protected:
  ~IMediaParams() = default;
};
