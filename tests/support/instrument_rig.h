// A MIDI-driven effect (the test instrument unless another is given) between a test source
// and sink, connected to the host's timing services with one host tick per frame (44.1 kHz),
// its transport at 0 and streaming: the rig of the instrument layer's tests and of the
// MIDI-driven effects'.
#pragma once

#include <memory>
#include <vector>

#include "hosting/event_lists.h"
#include "hosting/host_timing.h"
#include "tests/support/test_graph.h"
#include "tests/support/test_instrument.h"

// A tempo at which one of the host's ticks (960 per beat) lasts one frame at 44.1 kHz.
inline constexpr double kTickPerFrameTempo = 44100.0 * 60.0 / 960.0;

// A timed note as a host fills it: `duration` ticks (-1 open, 0 a note-off).
MidiEvent TimedNote(std::int32_t tick, std::uint8_t key, std::uint8_t velocity, std::int32_t duration,
                    std::uint8_t channel = 0);
// A live message: status, data 1, data 2.
LiveMessage LiveMidi(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::int32_t hostTime = 0);

class InstrumentRig {
 public:
  // The test instrument.
  explicit InstrumentRig(std::int32_t block = 4096, bool connectHost = true);
  // Any MIDI-driven effect (the caller's reference taken over; none when it could not be
  // made) with `channels` channels.
  InstrumentRig(InstrumentBase* effect, int channels, std::int32_t block = 4096, bool connectHost = true);
  ~InstrumentRig();
  InstrumentRig(const InstrumentRig&) = delete;
  InstrumentRig& operator=(const InstrumentRig&) = delete;

  // The test instrument, when the rig made it.
  TestInstrument& Effect() { return static_cast<TestInstrument&>(*effect_); }
  InstrumentBase& Instrument() { return *effect_; }
  TestSink& Sink() { return *sink_; }
  HostTiming& Timing() { return *timing_; }

  HRESULT Timed(std::vector<MidiEvent> events, std::int32_t sourceTag = 0);
  HRESULT Live(std::vector<LiveMessage> messages, std::int32_t sourceTag = 0);

  // Streams `frames` frames of a constant 0.5 in buffers of `block` frames, continuing from
  // where the last call ended; returns the gain the notes gave each frame (first channel).
  std::vector<float> Gains(std::int32_t frames, std::int32_t block);
  // Interleaved samples of the rig's channels, as delivered; `silent` flags each buffer as
  // never written.
  HRESULT PushFrames(const std::vector<float>& samples, std::int32_t block, bool silent = false);

 private:
  ComPtr<InstrumentBase> effect_;
  ComPtr<TestSource> source_;
  ComPtr<TestSink> sink_;
  ComPtr<HostTiming> timing_;
  int channels_;
  std::int64_t frame_ = 0;
};
