// The bridge's end of the graph: an input pin whose media samples are de-interleaved into
// the host's output port buffers, at the frame offset of the current stretch of a run.
#pragma once

#include <cstdint>

#include "platform/base_pin.h"
#include "platform/single_pin_filter.h"

class PortSink final : public SinglePinFilter {
 public:
  PortSink();
  BasePin* PinAt(int index) override { return index == 0 ? &pin_ : nullptr; }
  IPin* Input() { return &pin_; }

  // audio thread, before a delivery: where the next sample's frames go.
  void Target(float* const* outputs, std::uint32_t channels, std::uint32_t offset) {
    for (std::uint32_t c = 0; c < channels && c < 2; ++c) outputs_[c] = outputs[c];
    channels_ = channels;
    offset_ = offset;
    received_ = 0;
  }
  // Frames received since the last Target (a stretch the plug-in never delivered is a fault).
  std::uint32_t Received() const { return received_; }

 private:
  class Pin final : public BaseInputPin {
   public:
    explicit Pin(PortSink& filter) : BaseInputPin(filter, u"Input"), sink_(filter) {}
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override;
    // audio thread: copies, never allocates.
    HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
    HRESULT STDMETHODCALLTYPE EndOfStream() override { return S_OK; }

   private:
    PortSink& sink_;
  };

  float* outputs_[2] = {nullptr, nullptr};
  std::uint32_t channels_ = 0;
  std::uint32_t offset_ = 0;
  std::uint32_t received_ = 0;
  Pin pin_{*this};
};
