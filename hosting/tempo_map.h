// Musical time against real time, as the host keeps it: where its ticks fall in seconds,
// and the tempo at a tick. The render uses a constant tempo, or the steps of a MIDI file's
// tempo events, behind the same interface. Every map is immutable once built: any thread.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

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

// A tempo that changes in steps: each change holds until the next. Ticks before the first
// piece's start (negative ticks and seconds) extend the first piece backwards.
class SteppedTempoMap final : public TempoMap {
 public:
  static constexpr std::int32_t kTicksPerBeat = ConstantTempoMap::kTicksPerBeat;

  // `beatsPerMinute` holds from tick 0 until the first change (throughout when there are
  // none). `changes` are {tick >= 0, beats per minute}, ordered by tick; of changes at one
  // tick the later wins. Every tempo > 0.
  SteppedTempoMap(double beatsPerMinute, const std::vector<std::pair<std::int64_t, double>>& changes);

  std::int32_t TicksPerBeat() const override { return kTicksPerBeat; }
  std::int32_t TempoAt(double tick) const override;
  // Sums the pieces in order, so a single piece gives ConstantTempoMap's values bit for bit.
  double SecondsAt(double tick) const override;
  double TickAt(double seconds) const override;

 private:
  struct Piece {
    double startTick;
    double startSeconds;  // the pieces before, summed in order
    double beatsPerMinute;
  };
  // The piece holding `tick`: the last that starts at or before it, else the first.
  const Piece& PieceAtTick(double tick) const;

  std::vector<Piece> pieces_;  // ordered by startTick, the first at 0
};
