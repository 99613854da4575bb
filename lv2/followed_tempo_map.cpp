#include "lv2/followed_tempo_map.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// In the order ConstantTempoMap computes them, so a piece at one tempo converts exactly as
// `vantrel render` does at that tempo.
double PieceSeconds(double ticks, double beatsPerMinute) {
  return ticks * 60.0 / (beatsPerMinute * FollowedTempoMap::kTicksPerBeat);
}
double PieceTicks(double seconds, double beatsPerMinute) {
  return seconds * beatsPerMinute * FollowedTempoMap::kTicksPerBeat / 60.0;
}
}  // namespace

FollowedTempoMap::FollowedTempoMap(double beatsPerMinute, double sampleRate) : sampleRate_(sampleRate) {
  Restart(beatsPerMinute);
}

void FollowedTempoMap::Restart(double beatsPerMinute) {
  pieces_[0] = {0.0, 0.0, beatsPerMinute};
  count_ = 1;
  pinned_ = false;
}

void FollowedTempoMap::ChangeTempo(std::int64_t frame, double beatsPerMinute) {
  if (!(beatsPerMinute > 0.0) || !std::isfinite(beatsPerMinute) || beatsPerMinute == CurrentTempo()) return;
  const double seconds = static_cast<double>(frame) / sampleRate_;
  Piece& last = pieces_[count_ - 1];
  if (seconds <= last.startSeconds) {
    last.beatsPerMinute = beatsPerMinute;  // a later change at the same frame wins
    return;
  }
  // The piece starts on a whole tick, so every frame from the change on converts to a tick
  // of the new piece.
  const double startTick = std::floor(TickAt(seconds));
  const Piece next{startTick, SecondsAt(startTick), beatsPerMinute};
  if (count_ == kPieces) {
    std::move(pieces_.begin() + 1, pieces_.end(), pieces_.begin());
    pieces_[0].startTick = 0.0;  // the first piece reaches back to the start
    pieces_[0].startSeconds = 0.0;
    --count_;
  }
  pieces_[count_++] = next;
}

std::int32_t FollowedTempoMap::TickAtFrame(std::int64_t frame) const {
  const double tick = std::nearbyint(TickAt(static_cast<double>(frame) / sampleRate_));
  return static_cast<std::int32_t>(std::clamp(tick, 0.0, static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

void FollowedTempoMap::Pin(std::int32_t tick, std::int64_t frame) {
  pinned_ = true;
  pinnedTick_ = tick;
  pinnedFrame_ = frame;
}

const FollowedTempoMap::Piece& FollowedTempoMap::PieceAtTick(double tick) const {
  std::size_t k = count_ - 1;
  while (k > 0 && pieces_[k].startTick > tick) --k;
  return pieces_[k];
}

const FollowedTempoMap::Piece& FollowedTempoMap::PieceAtSeconds(double seconds) const {
  std::size_t k = count_ - 1;
  while (k > 0 && pieces_[k].startSeconds > seconds) --k;
  return pieces_[k];
}

std::int32_t FollowedTempoMap::TempoAt(double tick) const {
  return static_cast<std::int32_t>(std::lround(PieceAtTick(tick).beatsPerMinute * 100.0));
}

double FollowedTempoMap::SecondsAt(double tick) const {
  // The pinned frame comes back exactly from the converter's nearest-frame rounding.
  if (pinned_ && tick == static_cast<double>(pinnedTick_)) return static_cast<double>(pinnedFrame_) / sampleRate_;
  const Piece& piece = PieceAtTick(tick);
  return piece.startSeconds + PieceSeconds(tick - piece.startTick, piece.beatsPerMinute);
}

double FollowedTempoMap::TickAt(double seconds) const {
  const Piece& piece = PieceAtSeconds(seconds);
  return piece.startTick + PieceTicks(seconds - piece.startSeconds, piece.beatsPerMinute);
}
