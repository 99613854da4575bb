// A byte stream over memory: reads from the bytes it was given, writes append. A write
// limit makes it a full medium, for hosts that cap a project's chunk and for tests.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/com_object.h"
#include "platform/stream.h"

class MemoryStream final : public ComObject<IStream, IID_IStream> {
 public:
  // One reference for the caller; nullptr when memory runs out.
  static MemoryStream* Create(std::vector<std::uint8_t> bytes = {});

  HRESULT STDMETHODCALLTYPE Read(void* data, ULONG bytes, ULONG* bytesRead) override;
  HRESULT STDMETHODCALLTYPE Write(const void* data, ULONG bytes, ULONG* bytesWritten) override;

  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  void SetWriteLimit(std::size_t totalBytes) { writeLimit_ = totalBytes; }

 private:
  explicit MemoryStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  ~MemoryStream() override = default;

  std::vector<std::uint8_t> bytes_;
  std::size_t readPosition_ = 0;
  std::size_t writeLimit_ = std::numeric_limits<std::size_t>::max();
};
