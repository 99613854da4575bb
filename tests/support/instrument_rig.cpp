/*
 * Builds MIDI input for tests and a rig that holds a MIDI-driven effect between a test source and
 * a test sink. The constructor connects source, effect and sink at 44.1 kHz float and makes host
 * timing at one tick per frame. It can also connect that timing and reset the transport, and it
 * then pauses and runs all three filters. The destructor stops and disconnects the filters in the
 * same order. Timed and Live hand event lists to the effect. PushFrames streams samples through
 * the source, and frame_ carries the position from one call to the next. Gains reads back what the
 * sink received for a constant 0.5 input.
 */
#include "tests/support/instrument_rig.h"

#include <algorithm>

#include "platform/filter_graph.h"
#include "platform/media_type.h"

// The tick goes into hostTime, and the release velocity is always 64.
MidiEvent TimedNote(std::int32_t tick, std::uint8_t key, std::uint8_t velocity, std::int32_t duration,
                    std::uint8_t channel) {
  MidiEvent event{};
  event.hostTime = tick;
  event.channel = channel;
  event.type = InstrumentBase::kNoteEvent;
  event.key = key;
  event.velocity = velocity;
  event.releaseVelocity = 64;
  event.duration = duration;
  return event;
}

LiveMessage LiveMidi(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::int32_t hostTime) {
  // Status fills the low byte, data 1 the next and data 2 the third: 0x90, 60, 100 gives 0x643C90.
  return {hostTime, static_cast<std::uint32_t>(status | data1 << 8 | data2 << 16)};
}

namespace {
// The creation status is dropped; a failure gives null, which leaves the rig empty.
TestInstrument* MakeTestInstrument() {
  TestInstrument* made = nullptr;
  CreateEffectFilter(&made);
  return made;
}
}  // namespace

InstrumentRig::InstrumentRig(std::int32_t block, bool connectHost)
    : InstrumentRig(MakeTestInstrument(), 2, block, connectHost) {}

InstrumentRig::InstrumentRig(InstrumentBase* effect, int channels, std::int32_t block, bool connectHost)
    : channels_(channels) {
  // Without an effect there is no source, sink or timing, and the destructor does nothing.
  if (!effect) return;
  effect_ = ComPtr<InstrumentBase>::Adopt(effect);
  const WAVEFORMATEX format = FloatWaveFormat(44100, static_cast<std::uint16_t>(channels));
  source_ = ComPtr<TestSource>::Adopt(new TestSource(format, block));
  sink_ = ComPtr<TestSink>::Adopt(new TestSink());
  // The source connects with the audio media type; the effect's first output connects to the sink
  // with no type given.
  source_->Output()->Connect(&effect_->InputPin(), &MediaType::Audio(format).Get());
  effect_->OutputPinAt(0)->Connect(sink_->Input(), nullptr);
  timing_ = ComPtr<HostTiming>::Adopt(HostTiming::Create(std::make_shared<ConstantTempoMap>(kTickPerFrameTempo), 44100));
  if (connectHost) {
    timing_->AddRef();  // Connect consumes a reference
    effect_->Connect(static_cast<IHostTempoMap*>(timing_.Get()));
    effect_->ResetTransport(0);
  }
  // The sink goes first, then the effect, then the source, so each filter runs before the one that
  // feeds it. Each is paused and then run from time 0.
  for (IBaseFilter* filter : {static_cast<IBaseFilter*>(sink_.Get()), static_cast<IBaseFilter*>(effect_.Get()),
                              static_cast<IBaseFilter*>(source_.Get())}) {
    filter->Pause();
    filter->Run(0);
  }
}

InstrumentRig::~InstrumentRig() {
  if (!effect_) return;
  for (IBaseFilter* filter : {static_cast<IBaseFilter*>(sink_.Get()), static_cast<IBaseFilter*>(effect_.Get()),
                              static_cast<IBaseFilter*>(source_.Get())}) {
    filter->Stop();
    DisconnectFilter(filter);
  }
}

// The events are queued at times 0 and 0 with the caller's source tag.
HRESULT InstrumentRig::Timed(std::vector<MidiEvent> events, std::int32_t sourceTag) {
  auto list = ComPtr<TimedEventList>::Adopt(TimedEventList::Create(std::move(events)));
  return effect_->AddTimedEvents(0, 0, sourceTag, list.Get());
}

HRESULT InstrumentRig::Live(std::vector<LiveMessage> messages, std::int32_t sourceTag) {
  auto list = ComPtr<LiveMessageList>::Adopt(LiveMessageList::Create(std::move(messages)));
  return effect_->AddLiveMessages(sourceTag, list.Get());
}

HRESULT InstrumentRig::PushFrames(const std::vector<float>& samples, std::int32_t block, bool silent) {
  // Integer division drops samples that do not fill a whole frame.
  const auto frames = static_cast<std::int64_t>(samples.size()) / channels_;
  for (std::int64_t first = 0; first < frames; first += block) {
    // The last block is the shorter one: 10000 frames in blocks of 4096 go as 4096, 4096 and 1808.
    const std::int64_t count = std::min<std::int64_t>(block, frames - first);
    const std::span<const float> piece(samples.data() + channels_ * first, static_cast<std::size_t>(channels_ * count));
    // The flag is true only for the first buffer the rig ever pushes. A failure returns at once,
    // and frame_ keeps only the blocks before it.
    if (const HRESULT hr = source_->Push(piece, frame_, frame_ == 0, silent); FAILED(hr)) return hr;
    frame_ += count;
  }
  return S_OK;
}

std::vector<float> InstrumentRig::Gains(std::int32_t frames, std::int32_t block) {
  // Marking the sink's size first means only this call's output is read. Each frame's
  // first-channel sample, divided by 0.5, gives the gain. A failed push returns an empty result.
  const std::size_t before = sink_->samples.size();
  if (FAILED(PushFrames(std::vector<float>(static_cast<std::size_t>(channels_ * frames), 0.5f), block))) return {};
  std::vector<float> gains;
  for (std::size_t i = before; i < sink_->samples.size(); i += static_cast<std::size_t>(channels_)) {
    gains.push_back(sink_->samples[i] / 0.5f);
  }
  return gains;
}
