/*
 * Converts between ticks (960 to a beat) and seconds, and gives the tempo in hundredths of a beat
 * per minute. SteppedTempoMap builds its pieces once, each carrying its start in seconds summed
 * from the pieces before it. Each lookup finds one piece by a binary search and adds the time
 * within that piece.
 */
#include "hosting/tempo_map.h"

#include <algorithm>
#include <cmath>

std::int32_t ConstantTempoMap::TempoAt(double) const {
  return static_cast<std::int32_t>(std::lround(beatsPerMinute_ * 100.0));
}

namespace {
// Seconds across `ticks` at one tempo, in the order ConstantTempoMap computes them.
double PieceSeconds(double ticks, double beatsPerMinute) {
  // Example: 960 ticks at 120 bpm give 960 * 60 / (120 * 960) = 0.5 seconds.
  return ticks * 60.0 / (beatsPerMinute * SteppedTempoMap::kTicksPerBeat);
}
}  // namespace

SteppedTempoMap::SteppedTempoMap(double beatsPerMinute, const std::vector<std::pair<std::int64_t, double>>& changes) {
  pieces_.push_back({0.0, 0.0, beatsPerMinute});
  for (const auto& [tick, bpm] : changes) {
    const double start = static_cast<double>(std::max<std::int64_t>(tick, 0));
    Piece& last = pieces_.back();
    if (start == last.startTick) {
      last.beatsPerMinute = bpm;  // the later change at one tick wins
      continue;
    }
    // Example: at 120 bpm with a change at tick 1920, the new piece starts at 0 + 1920 * 60 / (120
    // * 960) = 1.0 second.
    pieces_.push_back({start, last.startSeconds + PieceSeconds(start - last.startTick, last.beatsPerMinute), bpm});
  }
}

const SteppedTempoMap::Piece& SteppedTempoMap::PieceAtTick(double tick) const {
  // The search starts past the first piece, so a tick before every later start, negative ticks
  // included, falls to the first piece.
  const auto after = std::upper_bound(pieces_.begin() + 1, pieces_.end(), tick,
                                      [](double t, const Piece& piece) { return t < piece.startTick; });
  return *(after - 1);
}

std::int32_t SteppedTempoMap::TempoAt(double tick) const {
  return static_cast<std::int32_t>(std::lround(PieceAtTick(tick).beatsPerMinute * 100.0));
}

double SteppedTempoMap::SecondsAt(double tick) const {
  const Piece& piece = PieceAtTick(tick);
  return piece.startSeconds + PieceSeconds(tick - piece.startTick, piece.beatsPerMinute);
}

double SteppedTempoMap::TickAt(double seconds) const {
  const auto after = std::upper_bound(pieces_.begin() + 1, pieces_.end(), seconds,
                                      [](double s, const Piece& piece) { return s < piece.startSeconds; });
  const Piece& piece = *(after - 1);
  // Example: with pieces at tick 0 (120 bpm) and tick 1920 (1.0 s), 1.5 seconds gives 1920 + 0.5 *
  // 120 * 960 / 60 = 2880.
  return piece.startTick + (seconds - piece.startSeconds) * piece.beatsPerMinute * kTicksPerBeat / 60.0;
}
