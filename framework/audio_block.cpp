/*
 * Clears part of a host buffer's memory, clamping the requested byte range to the buffer's
 * reported size so no write leaves its data.
 */
#include "framework/audio_block.h"

#include <algorithm>
#include <cstring>

void ZeroBufferBytes(IMediaSample* buffer, std::int32_t byteOffset, std::int32_t bytes) {
  BYTE* data = nullptr;
  if (!buffer || FAILED(buffer->GetPointer(&data)) || !data) return;
  const std::int32_t first = std::max(byteOffset, 0);
  // With offset −4, 10 bytes and a size of 100, bytes 0 to 5 are cleared.
  const std::int32_t last = std::min(byteOffset + bytes, buffer->GetSize());
  if (last > first) std::memset(data + first, 0, static_cast<std::size_t>(last - first));
}
