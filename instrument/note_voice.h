// The start of every voice state an effect attaches to a note: how long the note lasts and
// how much of it has been rendered, which is all the layer needs to retire it.
#pragma once

#include <cstdint>
#include <limits>

struct NoteVoice {
  // Frames the note lasts; kOpen for a note still waiting for its note-off.
  static constexpr std::int32_t kOpen = std::numeric_limits<std::int32_t>::max();

  std::int32_t duration = kOpen;
  std::int32_t elapsed = 0;  // frames rendered so far

  // The layer frees voices through this base, whatever the effect derived from it.
  virtual ~NoteVoice() = default;
};
