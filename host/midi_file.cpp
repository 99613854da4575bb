#include "host/midi_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "hosting/host_error.h"
#include "hosting/tempo_map.h"

// The reader is our own: libsmf (Debian's 1.3) aborts the process through assert() on
// malformed tracks, such as one that ends without an End of Track event, and reads past a
// truncated track's end without failing the load.

namespace {

[[noreturn]] void Refuse(const std::string& path, const std::string& reason) {
  throw HostError(kExitBadInput, path + ": " + reason);
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) Refuse(path, std::string("cannot open (") + std::strerror(errno) + ")");
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[1 << 16];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  if (std::ferror(file.get())) Refuse(path, std::string("cannot read (") + std::strerror(errno) + ")");
  return bytes;
}

// Reads bytes in order within [from, to) of the file; a read past `to` refuses the file
// for `shortReason`.
class Cursor {
 public:
  Cursor(const std::string& path, const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to,
         std::string shortReason)
      : path_(path), bytes_(bytes), at_(from), to_(to), shortReason_(std::move(shortReason)) {}

  bool AtEnd() const { return at_ == to_; }
  std::size_t Offset() const { return at_; }
  std::size_t Left() const { return to_ - at_; }

  std::uint8_t Peek() const {
    Need(1);
    return bytes_[at_];
  }
  std::uint8_t Byte() {
    Need(1);
    return bytes_[at_++];
  }
  // A big-endian number of `count` bytes.
  std::uint32_t Fixed(int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | Byte();
    return value;
  }
  // A variable-length quantity: seven bits a byte, at most four bytes.
  std::uint32_t Vlq() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const std::uint8_t byte = Byte();
      value = value << 7 | (byte & 0x7F);
      if (byte < 0x80) return value;
    }
    Refuse(path_, "variable-length number longer than 4 bytes at byte " + std::to_string(at_ - 4));
  }
  void Skip(std::size_t count) {
    Need(count);
    at_ += count;
  }

 private:
  void Need(std::size_t count) const {
    if (count > Left()) Refuse(path_, shortReason_);
  }

  const std::string& path_;
  const std::vector<std::uint8_t>& bytes_;
  std::size_t at_;
  std::size_t to_;
  std::string shortReason_;
};

// The notes open on one channel and key, oldest first: indices into the song's notes.
struct OpenNotes {
  std::vector<std::size_t> notes;
  std::size_t oldest = 0;

  bool Empty() const { return oldest == notes.size(); }
  void Push(std::size_t note) { notes.push_back(note); }
  std::size_t Pop() {
    const std::size_t note = notes[oldest++];
    if (Empty()) {  // start over, so a key struck again and again keeps no history
      notes.clear();
      oldest = 0;
    }
    return note;
  }
};

struct TrackReader {
  const std::string& path;
  std::int32_t division;
  MidiFileSong& song;

  // File ticks to host ticks, to the nearest with halves up; exact in integers, as a file
  // tick this far (2^40) keeps `fileTick * 960` well inside int64.
  std::int32_t HostTick(std::int64_t fileTick) const {
    const std::int64_t host = fileTick < (std::int64_t{1} << 40)
                                  ? (fileTick * ConstantTempoMap::kTicksPerBeat + division / 2) / division
                                  : std::numeric_limits<std::int64_t>::max();
    if (host > std::numeric_limits<std::int32_t>::max()) {
      Refuse(path, "an event at file tick " + std::to_string(fileTick) + " lies beyond the host's ticks");
    }
    return static_cast<std::int32_t>(host);
  }

  void Read(Cursor& cursor, std::int32_t track) {
    std::vector<OpenNotes> open(16 * 128);  // by channel and key
    std::int64_t fileTick = 0;  // 4-byte deltas in a chunk of < 2^32 bytes: no overflow
    std::uint8_t running = 0;   // the running status; 0 for none
    for (;;) {
      if (cursor.AtEnd()) Refuse(path, "track " + std::to_string(track) + " has no End of Track event");
      fileTick += cursor.Vlq();
      const std::size_t at = cursor.Offset();
      std::uint8_t status = cursor.Peek();
      if (status >= 0x80) {
        cursor.Byte();
      } else if (running != 0) {
        status = running;
      } else {
        Refuse(path, "data byte without a status at byte " + std::to_string(at));
      }

      if (status < 0xF0) {
        running = status;
        const std::uint8_t first = DataByte(cursor);
        const std::uint8_t second = (status & 0xE0) == 0xC0 ? 0 : DataByte(cursor);  // 0xCn, 0xDn: one byte
        const std::uint8_t kind = status & 0xF0;
        if (kind != 0x80 && kind != 0x90) continue;
        const std::uint8_t channel = status & 0x0F;
        OpenNotes& waiting = open[channel * 128 + first];
        if (kind == 0x90 && second > 0) {
          waiting.Push(song.notes.size());
          song.notes.push_back({HostTick(fileTick), -1, channel, first, second, 64, track});
        } else if (!waiting.Empty()) {
          MidiFileNote& note = song.notes[waiting.Pop()];
          note.durationTicks = HostTick(fileTick) - note.hostTick;
          note.releaseVelocity = kind == 0x80 ? second : 64;
        }
      } else if (status == 0xF0 || status == 0xF7) {
        running = 0;  // a system exclusive message cancels running status
        cursor.Skip(cursor.Vlq());
      } else if (status == 0xFF) {
        running = 0;  // so does a meta event
        const std::uint8_t type = cursor.Byte();
        const std::uint32_t length = cursor.Vlq();
        if (type == 0x2F) return;  // End of Track: anything after it in the chunk is ignored
        if (type != 0x51) {
          cursor.Skip(length);
          continue;
        }
        const std::string where = " at byte " + std::to_string(at);
        if (length != 3) Refuse(path, "tempo event of " + std::to_string(length) + " bytes" + where);
        const std::uint32_t microsecondsPerQuarter = cursor.Fixed(3);
        if (microsecondsPerQuarter == 0) Refuse(path, "tempo of 0 microseconds per quarter note" + where);
        song.tempoChanges.emplace_back(HostTick(fileTick), 60000000.0 / microsecondsPerQuarter);
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", status);
        Refuse(path, std::string("status byte ") + hex + " at byte " + std::to_string(at) +
                         " has no place in a MIDI file");
      }
    }
  }

  std::uint8_t DataByte(Cursor& cursor) const {
    const std::size_t at = cursor.Offset();
    const std::uint8_t byte = cursor.Byte();
    if (byte >= 0x80) Refuse(path, "status byte where a data byte belongs at byte " + std::to_string(at));
    return byte;
  }
};

}  // namespace

MidiFileSong ReadMidiFile(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "MThd", 4) != 0) {
    Refuse(path, "not a Standard MIDI File (no MThd header)");
  }
  Cursor file(path, bytes, 4, bytes.size(), "truncated: the file ends at byte " + std::to_string(bytes.size()));
  const std::uint32_t headerLength = file.Fixed(4);
  if (headerLength < 6) Refuse(path, "header of " + std::to_string(headerLength) + " bytes, fewer than 6");
  const std::uint32_t format = file.Fixed(2);
  const std::uint32_t tracks = file.Fixed(2);
  const std::uint32_t division = file.Fixed(2);
  file.Skip(headerLength - 6);
  if (format == 2) Refuse(path, "format 2 (independent sequences) is not supported");
  if (format > 2) Refuse(path, "unknown format " + std::to_string(format));
  if (division & 0x8000) Refuse(path, "SMPTE (timecode) division; only ticks per quarter note are supported");
  if (division == 0) Refuse(path, "division of 0 ticks per quarter note");

  MidiFileSong song{static_cast<std::int32_t>(division), {}, {}};
  TrackReader reader{path, song.division, song};
  for (std::uint32_t track = 0; track < tracks;) {
    if (file.Left() < 8) {
      Refuse(path, "truncated: the file holds " + std::to_string(track) + " of the header's " + std::to_string(tracks) +
                       " tracks");
    }
    const std::size_t chunkAt = file.Offset();
    const bool isTrack = std::memcmp(&bytes[chunkAt], "MTrk", 4) == 0;
    file.Skip(4);
    const std::uint32_t length = file.Fixed(4);
    if (length > file.Left()) {
      Refuse(path, "truncated: the chunk at byte " + std::to_string(chunkAt) + " declares " + std::to_string(length) +
                       " bytes, " + std::to_string(file.Left()) + " remain");
    }
    if (isTrack) {  // chunks of other kinds are skipped, as the format asks
      const std::size_t end = file.Offset() + length;
      Cursor events(path, bytes, file.Offset(), end,
                    "an event runs past the end of track " + std::to_string(track) + " (byte " +
                        std::to_string(end) + ")");
      reader.Read(events, static_cast<std::int32_t>(track));
      ++track;
    }
    file.Skip(length);
  }

  // Notes and tempo events were gathered track by track in file order, so a stable sort
  // by host tick leaves ties in track order, then file order.
  std::erase_if(song.notes, [](const MidiFileNote& note) { return note.durationTicks == 0; });
  std::stable_sort(song.notes.begin(), song.notes.end(),
                   [](const MidiFileNote& a, const MidiFileNote& b) { return a.hostTick < b.hostTick; });
  std::stable_sort(song.tempoChanges.begin(), song.tempoChanges.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return song;
}
