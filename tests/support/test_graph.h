// A host's ends of a graph, for tests that drive plug-ins through their pins: a source
// that delivers audio buffers from an output pin, and a sink that keeps what reaches its
// input pin.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/base_pin.h"
#include "platform/media_type.h"
#include "platform/single_pin_filter.h"

class TestSource final : public SinglePinFilter {
 public:
  // Offers exactly `format`; buffers of `bufferFrames` frames.
  TestSource(const WAVEFORMATEX& format, std::int32_t bufferFrames);
  // Offers exactly `type`, its whole format block (an extensible one, say).
  TestSource(const MediaType& type, std::int32_t bufferFrames);
  BasePin* PinAt(int index) override { return index == 0 ? &pin_ : nullptr; }
  IPin* Output() { return &pin_; }

  // Delivers interleaved samples as one buffer, stamped from `startFrame`; `silent` flags
  // it as never written (its memory still holds `samples`, as an uncleared host buffer).
  HRESULT Push(std::span<const float> samples, std::int64_t startFrame, bool discontinuity = false,
               bool silent = false);
  HRESULT EndStream() { return pin_.DeliverEndOfStream(); }

 private:
  class Pin final : public BaseOutputPin {
   public:
    Pin(TestSource& filter) : BaseOutputPin(filter, u"Output"), source_(filter) {}
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override;
    HRESULT GetMediaType(int position, MediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* granted) override;

   private:
    TestSource& source_;
  };

  MediaType type_;
  WAVEFORMATEX format_;  // the header of type_'s format block
  std::int32_t bufferFrames_;
  Pin pin_{*this};
};

// The extensible form of a wave format: `bits` in `bits`, the given subformat, front left
// (and right) channels.
MediaType ExtensibleAudio(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits, const GUID& subFormat);

class TestSink final : public SinglePinFilter {
 public:
  TestSink();
  BasePin* PinAt(int index) override { return index == 0 ? &pin_ : nullptr; }
  IPin* Input() { return &pin_; }

  std::vector<float> samples;  // everything received, in order (silent buffers as zeros)
  std::vector<float> silentMemory;  // what buffers flagged silent held, unread otherwise
  bool keepSamples = true;  // off to receive without allocating
  int buffers = 0;
  int silentBuffers = 0;
  int endsOfStream = 0;
  int flushes = 0;
  int segments = 0;
  // Set to refuse every type but this format tag.
  std::uint16_t acceptedTag = WAVE_FORMAT_IEEE_FLOAT;
  // Off: as a filter of another maker, which offers no allocator and reads every buffer's
  // memory, knowing no silence flag. Set before connecting.
  bool offersAllocator = true;
  int flagOffered = 0;  // buffers that came with the silence flag's interface

 private:
  class Pin final : public BaseInputPin {
   public:
    explicit Pin(TestSink& filter) : BaseInputPin(filter, u"Input"), sink_(filter) {}
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** allocator) override;
    HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
    HRESULT STDMETHODCALLTYPE EndOfStream() override;
    HRESULT STDMETHODCALLTYPE BeginFlush() override;
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

   private:
    TestSink& sink_;
  };

  Pin pin_{*this};
};
