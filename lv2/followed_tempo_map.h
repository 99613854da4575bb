// The host's musical time as the bridge learns it from time:Position: ticks (960 per beat)
// counted from the instance's activation, the tempo changing in steps where the host says.
// The bridge pins the tick of each event it hands over to the event's exact frame, so the
// plug-ins' conversion of that tick lands on that frame, not on the nearest tick's frame.
//
// audio thread only: the bridge changes it in run, and the plug-ins convert through it only
// in their processing pass and event intake, both inside run.
#pragma once

#include <array>
#include <cstdint>

#include "hosting/tempo_map.h"

class FollowedTempoMap final : public TempoMap {
 public:
  static constexpr std::int32_t kTicksPerBeat = ConstantTempoMap::kTicksPerBeat;

  // `beatsPerMinute` > 0 until the host tells another; `sampleRate` > 0 (frames per second).
  FollowedTempoMap(double beatsPerMinute, double sampleRate);

  // From `frame` (frames since activation, not before the last change) on, the tempo is
  // `beatsPerMinute`; a value that is not a positive finite tempo is ignored. Once the
  // room for changes is full, the oldest change is forgotten (its ticks take the next
  // piece's tempo): held notes longer than that many tempo changes are rare.
  void ChangeTempo(std::int64_t frame, double beatsPerMinute);
  // Back to one piece at `beatsPerMinute` (the transport restarts at frame 0).
  void Restart(double beatsPerMinute);
  // The tick at `frame`, rounded to the nearest (the int32 range holds days of ticks).
  std::int32_t TickAtFrame(std::int64_t frame) const;
  // Until Unpin, `tick` converts to exactly `frame`.
  void Pin(std::int32_t tick, std::int64_t frame);
  void Unpin() { pinned_ = false; }
  double CurrentTempo() const { return pieces_[count_ - 1].beatsPerMinute; }

  std::int32_t TicksPerBeat() const override { return kTicksPerBeat; }
  std::int32_t TempoAt(double tick) const override;
  double SecondsAt(double tick) const override;
  double TickAt(double seconds) const override;

 private:
  struct Piece {
    double startTick;
    double startSeconds;
    double beatsPerMinute;
  };
  static constexpr std::size_t kPieces = 64;
  const Piece& PieceAtTick(double tick) const;
  const Piece& PieceAtSeconds(double seconds) const;

  double sampleRate_;
  std::array<Piece, kPieces> pieces_{};
  std::size_t count_ = 1;  // pieces_[0, count_) ordered by start
  bool pinned_ = false;
  std::int32_t pinnedTick_ = 0;
  std::int64_t pinnedFrame_ = 0;
};
