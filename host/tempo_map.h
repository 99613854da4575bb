// Musical time against real time, as the host keeps it: where its ticks fall in seconds,
// and the tempo at a tick. The render uses a constant tempo; a map read from a MIDI file
// (tempo changes along the ticks) can take its place behind the same interface.
#pragma once

#include <cstdint>

class TempoMap {
 public:
  virtual ~TempoMap() = default;

  // Ticks per beat (a quarter note): the host's musical resolution.
  virtual std::int32_t TicksPerBeat() const = 0;
  // The tempo at `tick`, in hundredths of a beat per minute.
  virtual std::int32_t TempoAt(double tick) const = 0;
  // Seconds from tick 0 to `tick`, and the (fractional) tick at `seconds`.
  virtual double SecondsAt(double tick) const = 0;
  virtual double TickAt(double seconds) const = 0;
};

// One tempo throughout.
class ConstantTempoMap final : public TempoMap {
 public:
  static constexpr std::int32_t kTicksPerBeat = 960;

  // `beatsPerMinute` > 0.
  explicit ConstantTempoMap(double beatsPerMinute) : beatsPerMinute_(beatsPerMinute) {}

  std::int32_t TicksPerBeat() const override { return kTicksPerBeat; }
  std::int32_t TempoAt(double tick) const override;
  double SecondsAt(double tick) const override { return tick * 60.0 / (beatsPerMinute_ * kTicksPerBeat); }
  double TickAt(double seconds) const override { return seconds * beatsPerMinute_ * kTicksPerBeat / 60.0; }

 private:
  double beatsPerMinute_;
};
