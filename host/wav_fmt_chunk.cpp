/*
 * Widens a float WAV's 16-byte fmt chunk to 18 bytes in place, taking the two bytes from a later
 * PAD chunk. It reads and writes only the first 512 bytes, at fixed offsets.
 */
#include "host/wav_fmt_chunk.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {
std::uint32_t Little32(const char* bytes) {
  std::uint32_t value = 0;
  // Builds the value from the highest byte down, so the bytes 10 00 00 00 read as 16.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return value;
}
void PutLittle32(char* bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}
constexpr std::size_t kHeaderBytes = 512;  // the chunks before the samples, as libsndfile writes them
constexpr std::uint16_t kFloatTag = 3;
}  // namespace

bool ExtendFloatFmtChunk(int fd) {
  char bytes[kHeaderBytes];
  const ssize_t read = ::pread(fd, bytes, sizeof bytes, 0);
  // Files too short to hold the RIFF header, the fmt header and a 16-byte body, and files that are
  // not RIFF/WAVE, are left as they are and report success.
  if (read < 12 + 8 + 16 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return true;
  const auto size = static_cast<std::size_t>(read);
  if (std::memcmp(bytes + 12, "fmt ", 4) != 0 || Little32(bytes + 16) != 16) return true;
  const auto tag = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[20]) | (static_cast<unsigned char>(bytes[21]) << 8));
  if (tag != kFloatTag) return true;
  // The chunks after fmt, up to a PAD chunk that can give two of its bytes.
  std::size_t at = 12 + 8 + 16;
  // Walks the chunk headers after fmt until data, adding the RIFF pad byte after odd lengths.
  while (at + 8 <= size && std::memcmp(bytes + at, "data", 4) != 0) {
    const std::uint32_t length = Little32(bytes + at + 4);
    if (std::memcmp(bytes + at, "PAD ", 4) == 0 && length >= 2 && at + 8 + length <= size) {
      // The rewrite starts at byte 12. It holds the fmt header with length 18, the old 16 bytes,
      // cbSize, the chunks in between shifted by two bytes, and a PAD chunk two bytes shorter. The
      // total length is unchanged, so the data chunk keeps its offset.
      std::string patched(bytes + 12, 8 + 16);
      PutLittle32(patched.data() + 4, 18);
      patched += std::string(2, '\0');                            // cbSize: no bytes follow
      patched.append(bytes + 12 + 8 + 16, at - (12 + 8 + 16));     // the chunks in between
      char pad[8];
      std::memcpy(pad, "PAD ", 4);
      PutLittle32(pad + 4, length - 2);
      patched.append(pad, 8);
      patched += std::string(length - 2, '\0');
      return ::pwrite(fd, patched.data(), patched.size(), 12) == static_cast<ssize_t>(patched.size());
    }
    at += 8 + length + (length & 1);
  }
  return true;
}
