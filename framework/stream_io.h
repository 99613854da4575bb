// Exact reads and writes on a byte stream, and the fixed-width version field that begins
// every saved setting.
#pragma once

#include <cstdint>

#include "platform/stream.h"

#include <bit>

// Saved records are little-endian and are written as the machine holds them.
static_assert(std::endian::native == std::endian::little);

// Reads exactly `bytes`: the stream's failure as it is, E_FAIL when fewer bytes came.
HRESULT ReadExact(IStream* stream, void* data, ULONG bytes);
// Writes exactly `bytes`: the stream's failure as it is, E_FAIL when fewer bytes went.
HRESULT WriteExact(IStream* stream, const void* data, ULONG bytes);

// The version number as twelve UTF-16 units, "%011d " (24 bytes for any number >= 0).
HRESULT WriteVersionField(IStream* stream, std::int32_t version);
// A signed decimal number in UTF-16, ended by a zero, tab, line feed, carriage return or
// space (consumed). Anything else ends it with VFW_E_INVALID_FILE_FORMAT.
HRESULT ReadVersionField(IStream* stream, std::int32_t* version);
