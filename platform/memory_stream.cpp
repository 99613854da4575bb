/*
 * Implements an in-memory stream with a read cursor and an append-only write path. Read copies
 * from readPosition_ and advances it; Write always appends to the end without moving the read
 * cursor, capped so the total size stays within writeLimit_. Short transfers report the count
 * moved, with S_FALSE or STG_E_MEDIUMFULL.
 */
#include "platform/memory_stream.h"

#include <algorithm>
#include <cstring>
#include <new>

MemoryStream* MemoryStream::Create(std::vector<std::uint8_t> bytes) {
  return new (std::nothrow) MemoryStream(std::move(bytes));
}

HRESULT MemoryStream::Read(void* data, ULONG bytes, ULONG* bytesRead) {
  if (!data && bytes > 0) return E_POINTER;
  const std::size_t available = bytes_.size() - readPosition_;
  const auto moved = static_cast<ULONG>(std::min<std::size_t>(bytes, available));
  if (moved > 0) std::memcpy(data, bytes_.data() + readPosition_, moved);
  readPosition_ += moved;
  if (bytesRead) *bytesRead = moved;
  return moved == bytes ? S_OK : S_FALSE;
}

HRESULT MemoryStream::Write(const void* data, ULONG bytes, ULONG* bytesWritten) {
  if (!data && bytes > 0) return E_POINTER;
  // Room is what the limit leaves: limit 10, size 8, a 5-byte write moves 2 and returns
  // STG_E_MEDIUMFULL; a limit already below the size gives 0.
  const std::size_t room = writeLimit_ > bytes_.size() ? writeLimit_ - bytes_.size() : 0;
  const auto moved = static_cast<ULONG>(std::min<std::size_t>(bytes, room));
  try {
    const auto* source = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), source, source + moved);
  } catch (const std::bad_alloc&) {
    if (bytesWritten) *bytesWritten = 0;
    return E_OUTOFMEMORY;
  }
  if (bytesWritten) *bytesWritten = moved;
  return moved == bytes ? S_OK : STG_E_MEDIUMFULL;
}
