/*
 * Plays a whole audio file in a loop through one plug-in to an audio output. The constructor reads
 * the file into memory, builds a source, plug-in and sink chain, opens the output in the sink's
 * format, starts the chain and then a streaming thread. Stream pushes buffers into the source
 * until stopping_ is set. The sink callback writes each processed buffer to the output and counts
 * its frames in played_, which Position reads from any thread. A failure on the thread is left in
 * error_.
 */
#include "host/edit_playback.h"

#include <algorithm>
#include <cstring>

#include "host/audio_file.h"
#include "hosting/host_error.h"
#include "hosting/streaming_float_mode.h"
#include "hosting/tempo_map.h"

namespace {
// Frames a buffer: about 23 ms at 44.1 kHz, so a move is heard at once.
constexpr std::int32_t kBufferFrames = 1024;
// The longest file played: it is held whole in memory.
constexpr std::int64_t kMostSeconds = 30 * 60;
// The tempo the MIDI-driven plug-ins follow while editing.
constexpr double kEditTempo = 120;
}  // namespace

EditPlayback::EditPlayback(LoadedPlugin& plugin, const std::string& input, const std::string& device) {
  AudioFileReader reader;
  std::string error;
  if (!reader.Open(input, &error)) throw HostError(kExitBadInput, error);
  const AudioFormatInfo& info = reader.Info();
  rate_ = info.sampleRate;
  channels_ = static_cast<std::uint16_t>(info.channels);
  // The file is refused early from the header's frame count, before anything is read.
  if (info.frames > kMostSeconds * static_cast<std::int64_t>(rate_)) {
    throw HostError(kExitBadInput, input + ": longer than 30 minutes, more than edit plays (cut it shorter)");
  }
  std::vector<float> chunk(std::size_t{8192} * channels_);
  for (;;) {
    const std::int64_t got = reader.Read(chunk.data(), 8192);
    if (got < 0) throw HostError(kExitProcessing, reader.LastError());
    if (got == 0) break;
    samples_.insert(samples_.end(), chunk.begin(), chunk.begin() + got * channels_);
    // The length is checked again while reading, so memory stays bounded even when more frames
    // arrive than the header counted.
    if (static_cast<std::int64_t>(samples_.size()) > kMostSeconds * rate_ * channels_) {
      throw HostError(kExitBadInput, input + ": longer than 30 minutes, more than edit plays (cut it shorter)");
    }
  }
  fileFrames_ = static_cast<std::int64_t>(samples_.size()) / channels_;
  if (fileFrames_ == 0) throw HostError(kExitBadInput, input + ": holds no audio to play");

  const WAVEFORMATEX format = FloatWaveFormat(rate_, channels_);
  chain_.plugins.push_back(&plugin);
  chain_.source = ComPtr<SourceFilter>::Adopt(new SourceFilter(format, kBufferFrames));
  // output_ is opened before StartChain and before the streaming thread starts, so it is set
  // before any buffer can reach this callback.
  chain_.sink = ComPtr<SinkFilter>::Adopt(new SinkFilter([this](const float* samples, std::int64_t frames, std::string* why) {
    if (!output_->Write(samples, frames, why)) return false;
    played_.fetch_add(frames, std::memory_order_release);
    return true;
  }));
  if (!chain_.graph) throw HostError(kExitProcessing, "edit: out of memory");
  ConnectChain(chain_, format);
  timing_ = ComPtr<HostTiming>::Adopt(HostTiming::Create(std::make_shared<ConstantTempoMap>(kEditTempo),
                                                          static_cast<std::int32_t>(rate_)));
  if (!timing_) throw HostError(kExitProcessing, "edit: out of memory");
  LinkInstruments(chain_, *timing_, links_);
  // The output takes the format agreed when the chain was connected, not the file's.
  const WAVEFORMATEX* out = chain_.sink->Format();
  output_ = AudioOutput::Open(device, out->nSamplesPerSec, out->nChannels);
  StartChain(chain_, "edit");
  streaming_ = std::thread([this] { Stream(); });
}

EditPlayback::~EditPlayback() {
  // The thread is stopped before the filters, so no buffer is delivered into a chain that is
  // stopping.
  stopping_ = true;
  if (streaming_.joinable()) streaming_.join();
  for (IBaseFilter* filter : chain_.Downstream()) filter->Stop();
}

std::int64_t EditPlayback::Position() const {
  // played_ keeps growing across loops, so it is wrapped to the file. With a 44100-frame file at
  // 44.1 kHz, 50000 frames played gives frame 5900, which is 1337868 units (about 134 ms).
  const std::int64_t frame = played_.load(std::memory_order_acquire) % fileFrames_;
  return frame * 10'000'000 / rate_;
}

void EditPlayback::Stream() {
  SetStreamingFloatMode();
  std::int64_t frame = 0;
  const auto fill = [this, &frame](float* to, std::int64_t frames) {
    // From where the loop is, round to the file's start as often as the buffer needs.
    for (std::int64_t done = 0; done < frames;) {
      // With a 3000-frame file, frame 2048 and 1024 frames wanted, the first run copies 952 frames
      // up to the end, and the second copies 72 frames from the start.
      const std::int64_t at = (frame + done) % fileFrames_;
      const std::int64_t run = std::min(frames - done, fileFrames_ - at);
      std::memcpy(to + done * channels_, samples_.data() + at * channels_,
                  static_cast<std::size_t>(run * channels_) * sizeof(float));
      done += run;
    }
    return frames;
  };
  while (!stopping_) {
    // The last argument is true only for the first buffer.
    const HRESULT hr = chain_.source->DeliverNext(fill, frame, frame == 0);
    // The sink's own message is checked first, so an output failure is reported in its words
    // rather than as a failed delivery.
    if (!chain_.sink->Error().empty()) {
      error_ = chain_.sink->Error();
      return;
    }
    if (FAILED(hr)) {
      error_ = StatusMessage("edit", "playing stopped", hr);
      return;
    }
    frame += kBufferFrames;
  }
}
