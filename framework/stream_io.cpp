/*
 * Wraps IStream reads and writes so that a short transfer fails with E_FAIL. On top of them it
 * writes the saved version field as UTF-16 little-endian units, and reads it back unit by unit up
 * to a separator.
 */
#include "framework/stream_io.h"

#include <cstdio>

HRESULT ReadExact(IStream* stream, void* data, ULONG bytes) {
  ULONG moved = 0;
  const HRESULT hr = stream->Read(data, bytes, &moved);
  if (FAILED(hr)) return hr;
  // A stream may report success while moving fewer bytes, and this turns that into a failure.
  return moved == bytes ? S_OK : E_FAIL;
}

HRESULT WriteExact(IStream* stream, const void* data, ULONG bytes) {
  ULONG moved = 0;
  const HRESULT hr = stream->Write(data, bytes, &moved);
  if (FAILED(hr)) return hr;
  return moved == bytes ? S_OK : E_FAIL;
}

HRESULT WriteVersionField(IStream* stream, std::int32_t version) {
  char digits[16];
  // Worked case: 42 gives "00000000042 ", so length is 12 and 24 bytes are written. The most
  // negative number, "-2147483648 ", is also 12 characters, so it fits both buffers.
  const int length = std::snprintf(digits, sizeof digits, "%011d ", static_cast<int>(version));
  std::uint8_t units[32];
  for (int i = 0; i < length; ++i) {  // UTF-16, little-endian
    units[2 * i] = static_cast<std::uint8_t>(digits[i]);
    units[2 * i + 1] = 0;
  }
  return WriteExact(stream, units, static_cast<ULONG>(2 * length));
}

namespace {
HRESULT ReadUnit(IStream* stream, char16_t* unit) {
  std::uint8_t bytes[2];
  const HRESULT hr = ReadExact(stream, bytes, 2);
  if (FAILED(hr)) return hr;
  *unit = static_cast<char16_t>(bytes[0] | bytes[1] << 8);
  return S_OK;
}
}  // namespace

HRESULT ReadVersionField(IStream* stream, std::int32_t* version) {
  char16_t unit = 0;
  HRESULT hr = ReadUnit(stream, &unit);
  if (FAILED(hr)) return hr;
  // With no digits after the sign, or none at all, the number reads as 0.
  const bool negative = unit == u'-';
  if (negative && FAILED(hr = ReadUnit(stream, &unit))) return hr;
  // Unsigned arithmetic wraps instead of overflowing, and keeps the most negative number.
  std::uint32_t magnitude = 0;
  while (unit >= u'0' && unit <= u'9') {
    magnitude = magnitude * 10 + (unit - u'0');
    // Each digit reads the next unit, so the separator is consumed too. A stream that ends right
    // after the digits fails with its own error or E_FAIL.
    if (FAILED(hr = ReadUnit(stream, &unit))) return hr;
  }
  if (unit != 0 && unit != u'\t' && unit != u'\n' && unit != u'\r' && unit != u' ') {
    return VFW_E_INVALID_FILE_FORMAT;
  }
  *version = static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
  return S_OK;
}
