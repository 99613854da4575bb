// Standard MIDI Files built byte by byte, for tests that need exact (or broken) files.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace midi_bytes {

using Bytes = std::vector<std::uint8_t>;

struct Event {
  std::uint32_t delta;
  Bytes message;
};

inline Bytes Vlq(std::uint32_t value) {
  Bytes out{static_cast<std::uint8_t>(value & 0x7F)};
  while (value >>= 7) out.insert(out.begin(), static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
  return out;
}

inline Bytes BigEndian(std::uint32_t value, int count) {
  Bytes out;
  for (int i = count - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return out;
}

inline Bytes Chunk(const char* id, const Bytes& body) {
  Bytes out(id, id + 4);
  for (std::uint8_t byte : BigEndian(static_cast<std::uint32_t>(body.size()), 4)) out.push_back(byte);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// A track chunk of `events`, closed by End of Track unless `closed` is false.
inline Bytes Track(const std::vector<Event>& events, bool closed = true) {
  Bytes body;
  for (const Event& event : events) {
    for (std::uint8_t byte : Vlq(event.delta)) body.push_back(byte);
    body.insert(body.end(), event.message.begin(), event.message.end());
  }
  if (closed) body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
  return Chunk("MTrk", body);
}

// A header declaring `tracks` track chunks (by default as many as follow), then `chunks`.
inline Bytes Smf(std::uint16_t format, std::uint16_t division, const std::vector<Bytes>& chunks, int tracks = -1) {
  if (tracks < 0) {
    tracks = static_cast<int>(std::count_if(chunks.begin(), chunks.end(), [](const Bytes& chunk) {
      return std::equal(chunk.begin(), chunk.begin() + 4, "MTrk");
    }));
  }
  Bytes header = BigEndian(format, 2);
  for (std::uint8_t byte : BigEndian(static_cast<std::uint32_t>(tracks), 2)) header.push_back(byte);
  for (std::uint8_t byte : BigEndian(division, 2)) header.push_back(byte);
  Bytes out = Chunk("MThd", header);
  for (const Bytes& chunk : chunks) out.insert(out.end(), chunk.begin(), chunk.end());
  return out;
}

inline Bytes Tempo(std::uint32_t microsecondsPerQuarter) {
  Bytes out{0xFF, 0x51, 0x03};
  for (std::uint8_t byte : BigEndian(microsecondsPerQuarter, 3)) out.push_back(byte);
  return out;
}

}  // namespace midi_bytes
