// The host's own ends of a graph: a source whose output pin delivers audio from a file,
// buffer by buffer, and a sink whose input pin hands what arrives to a writer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/base_pin.h"
#include "platform/single_pin_filter.h"

class SourceFilter final : public SinglePinFilter {
 public:
  // Offers exactly `format`, in buffers of `bufferFrames` frames.
  SourceFilter(const WAVEFORMATEX& format, std::int32_t bufferFrames);
  BasePin* PinAt(int index) override { return index == 0 ? &pin_ : nullptr; }
  IPin* Output() { return &pin_; }
  const WAVEFORMATEX& Format() const { return format_; }

  // streaming thread: one buffer filled by `fill` (which writes up to the buffer's frames
  // and returns how many it wrote), stamped from `startFrame`, delivered. S_FALSE when
  // `fill` wrote nothing.
  HRESULT DeliverNext(const std::function<std::int64_t(float*, std::int64_t)>& fill, std::int64_t startFrame,
                      bool discontinuity);
  HRESULT DeliverEndOfStream() { return pin_.DeliverEndOfStream(); }

 private:
  class Pin final : public BaseOutputPin {
   public:
    explicit Pin(SourceFilter& filter) : BaseOutputPin(filter, u"Output"), source_(filter) {}
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override;
    HRESULT GetMediaType(int position, MediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* granted) override;

   private:
    SourceFilter& source_;
  };

  WAVEFORMATEX format_;
  std::int32_t bufferFrames_;
  Pin pin_{*this};
};

class SinkFilter final : public SinglePinFilter {
 public:
  // `write` receives interleaved float frames (zeros for a buffer flagged silent) and
  // returns false with a reason when it cannot keep them.
  using Writer = std::function<bool(const float* samples, std::int64_t frames, std::string* error)>;

  explicit SinkFilter(Writer write);
  BasePin* PinAt(int index) override { return index == 0 ? &pin_ : nullptr; }
  IPin* Input() { return &pin_; }
  // The format of the connection (after connecting).
  const WAVEFORMATEX* Format() const { return pin_.CurrentType().Wave(); }

  // Delivery is synchronous, so these are read on the streaming thread, or after it ended.
  bool Ended() const { return ended_; }
  // Why writing failed, or empty.
  const std::string& Error() const { return error_; }
  std::int64_t FramesWritten() const { return framesWritten_; }

 private:
  class Pin final : public BaseInputPin {
   public:
    explicit Pin(SinkFilter& filter) : BaseInputPin(filter, u"Input"), sink_(filter) {}
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
    HRESULT STDMETHODCALLTYPE EndOfStream() override;

   private:
    SinkFilter& sink_;
  };

  Writer write_;
  std::vector<float> zeros_;
  bool ended_ = false;
  std::string error_;
  std::int64_t framesWritten_ = 0;
  Pin pin_{*this};
};
