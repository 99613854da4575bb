// Where `vantrel edit -i` plays: the system's default audio output (through PortAudio, which
// reaches ALSA, JACK or PulseAudio, whichever the system serves), or a null device that
// takes the audio in real time and lets it go (for machines without sound, and tests).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;

  // "default" or "null"; throws HostError (exit 2 for an unknown name, 1 when the device
  // cannot be opened) with the system's reason.
  static std::unique_ptr<AudioOutput> Open(const std::string& device, std::uint32_t rate, std::uint16_t channels);

  // Plays interleaved float frames, returning once the device has room for them: the
  // caller is paced by the device. False with a reason when the device failed.
  virtual bool Write(const float* samples, std::int64_t frames, std::string* error) = 0;
};
