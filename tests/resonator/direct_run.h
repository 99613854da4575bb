// The resonator's Process called directly, outside the pass, on blocks of host buffers with
// a queue of its own: for what the pass never makes (a run whose output is its input, a
// note without a voice) and for failing allocations.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/wave_format.h"
#include "resonator/effect.h"
#include "tests/support/collecting_output.h"
#include "tests/support/instrument_rig.h"

class DirectResonator {
 public:
  explicit DirectResonator(int channels) : channels_(channels) {
    Resonator* made = nullptr;
    EXPECT_EQ(CreateEffectFilter(&made), S_OK);
    effect_ = ComPtr<Resonator>::Adopt(made);
    const WAVEFORMATEX format = FloatWaveFormat(44100, static_cast<std::uint16_t>(channels));
    FilterLockGuard guard(effect_->Lock());
    effect_->SetInputFormat(format);
    effect_->SetOutputFormat(format);
  }
  ~DirectResonator() {
    for (MidiEvent& event : queue_) FreeVoice(event);
  }
  DirectResonator(const DirectResonator&) = delete;
  DirectResonator& operator=(const DirectResonator&) = delete;

  Resonator& Effect() { return *effect_; }
  EventQueue& Queue() { return queue_; }

  // An open note of `key` from MIDI frame 0, started as the layer starts it.
  void StartOpenNote(std::uint8_t key) {
    MidiEvent note = TimedNote(0, key, 100, -1);
    FilterLockGuard guard(effect_->Lock());
    ASSERT_EQ(effect_->StartNote(note), S_OK);
    queue_.push_back(note);
  }

  // One run over interleaved `input` from MIDI frame `midiPosition`, the output in a buffer
  // of its own or over the input in its buffer; `out` gets the output's samples.
  HRESULT Run(const std::vector<float>& input, bool inPlace, std::int64_t midiPosition, std::vector<float>& out) {
    auto inSample = MakeInputSample(input);
    auto outSample = inPlace ? inSample : MakeInputSample(std::vector<float>(input.size()));
    const auto frames = static_cast<std::int32_t>(input.size()) / channels_;
    AudioBlock in{frames, 0, inSample.Get(), false, nullptr};
    AudioBlock output{frames, 0, outSample.Get(), false, nullptr};
    FilterLockGuard guard(effect_->Lock());
    const HRESULT hr = effect_->Process(0, &in, &output, 1, midiPosition, queue_);
    const float* samples = outSample->Samples();
    out.assign(samples, samples + input.size());
    return hr;
  }

 private:
  int channels_;
  ComPtr<Resonator> effect_;
  EventQueue queue_;
};
