#include "resonator/note_render.h"

#include <algorithm>

namespace {
// The fade covers a note's last 256 frames.
constexpr std::int32_t kFadeFrames = 256;
}  // namespace

NoteFrames FramesToRender(const ResonatorVoice& voice, std::int64_t start, std::int32_t runFrames) {
  const std::int32_t remaining = voice.duration - voice.elapsed;
  const std::int64_t count = std::min<std::int64_t>(remaining, runFrames - start);
  return {static_cast<std::int32_t>(std::max<std::int64_t>(count, 0)), remaining, remaining < kFadeFrames};
}

int PartialsInUse(const ResonatorVoice& voice, int highest) {
  return std::max(std::min(voice.lastPartial, highest), -1) + 1;
}

bool RingsOnSilence(const ResonatorVoice& voice, double gain, int highest, std::int32_t frames, int channels) {
  // A gain that is not above 0 (or not a number) renders nothing.
  if (frames < 1 || !(gain > 0.0)) return false;
  const int partials = PartialsInUse(voice, highest);
  for (int j = 0; j < partials; ++j) {
    const ResonatorPartial& p = voice.partials[j];
    if (p.lowL != 0 || p.bandL != 0) return true;
    if (channels == 2 && (p.lowR != 0 || p.bandR != 0)) return true;
  }
  return false;
}

void NoteRenderer::Add(ResonatorVoice& voice, std::int64_t start, double gain) {
  const NoteFrames frames = FramesToRender(voice, start, run_.frames);
  if (frames.count < 1) return;
  voice.elapsed += frames.count;
  if (!(gain > 0.0)) return;
  const int partials = PartialsInUse(voice, highest_);
  if (partials == 0) return;
  const PartialBank bank{voice.partials, partials, gain, frames.fading, frames.remaining};
  // Voices are independent, so a note may wait for the next: the samples still take the
  // first note's partials before the second's.
  if (waiting_ && start == start_ && frames.count == frames_) {
    const PartialBank pair[2] = {bank_, bank};
    const std::int64_t offset = start * run_.channels;
    RunPartials(run_.path, {run_.in + offset, run_.out + offset, frames.count, run_.channels}, pair, 2);
    waiting_ = false;
    return;
  }
  Finish();
  waiting_ = true;
  bank_ = bank;
  start_ = start;
  frames_ = frames.count;
}

void NoteRenderer::Finish() {
  if (!waiting_) return;
  const std::int64_t offset = start_ * run_.channels;
  RunPartials(run_.path, {run_.in + offset, run_.out + offset, frames_, run_.channels}, &bank_, 1);
  waiting_ = false;
}
