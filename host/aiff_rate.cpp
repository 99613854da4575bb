#include "host/aiff_rate.h"

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {
std::uint32_t BigEndian32(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

// An 80-bit IEEE extended number (sign and 15-bit exponent, then a 64-bit mantissa with
// its integer bit), as AIFF stores the rate.
double Extended80(const unsigned char* bytes) {
  const int exponent = ((bytes[0] & 0x7F) << 8) | bytes[1];
  std::uint64_t mantissa = 0;
  for (int i = 2; i < 10; ++i) mantissa = (mantissa << 8) | bytes[i];
  if (exponent == 0 && mantissa == 0) return 0.0;
  if (exponent == 0x7FFF) return std::nan("");
  const double value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
  return (bytes[0] & 0x80) ? -value : value;
}
}  // namespace

std::optional<double> AiffSampleRate(int fd) {
  unsigned char form[12];
  if (::pread(fd, form, sizeof form, 0) != static_cast<ssize_t>(sizeof form) || std::memcmp(form, "FORM", 4) != 0) {
    return std::nullopt;
  }
  // The chunks after the form type, each an id, a length and the body padded to even.
  std::uint64_t at = 12;
  for (int chunks = 0; chunks < 64; ++chunks) {
    unsigned char header[8];
    if (::pread(fd, header, sizeof header, static_cast<off_t>(at)) != static_cast<ssize_t>(sizeof header)) break;
    const std::uint32_t length = BigEndian32(header + 4);
    if (std::memcmp(header, "COMM", 4) == 0) {
      unsigned char comm[18];
      if (length < sizeof comm || ::pread(fd, comm, sizeof comm, static_cast<off_t>(at + 8)) != static_cast<ssize_t>(sizeof comm)) {
        return std::nullopt;
      }
      return Extended80(comm + 8);  // after channels (2), frames (4) and sample size (2)
    }
    at += 8 + length + (length & 1);
  }
  return std::nullopt;
}
