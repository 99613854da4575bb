// The pins of an effect: "Input" and its outputs ("Output", or the list of a MIDI-driven
// effect). Every output offers what comes in and takes buffers of the input's size.
#pragma once

#include <vector>

#include "platform/base_pin.h"
#include "platform/com_ptr.h"

class EffectFilter;

class EffectInputPin final : public BaseInputPin {
 public:
  explicit EffectInputPin(EffectFilter& filter);

  // Format negotiation, filter lock held; a nested check (the transform check asking
  // back) succeeds at once.
  HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override;
  HRESULT SetMediaType(const AM_MEDIA_TYPE& type) override;
  HRESULT CompleteConnect(IPin* receivePin) override;

  // streaming thread: the processing pass (the effect's own).
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
  HRESULT STDMETHODCALLTYPE EndOfStream() override;
  // control thread: every connected output's downstream input first, with no lock held
  // while it is called.
  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;
  HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
  HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) override;

 private:
  // The inputs connected to the effect's outputs, each referenced (read under the filter
  // lock).
  std::vector<ComPtr<IPin>> DownstreamInputs();

  EffectFilter& effect_;
  bool checking_ = false;
};

class EffectOutputPin final : public BaseOutputPin {
 public:
  explicit EffectOutputPin(EffectFilter& filter, std::u16string name = u"Output");

  // Seeking and position requests go to the pin upstream of the input.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;

  HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override;
  HRESULT SetMediaType(const AM_MEDIA_TYPE& type) override;
  // The types of the pin upstream of the input, unchanged.
  HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** types) override;
  // Position 0: the input's wave format, as the effect adjusts it.
  HRESULT GetMediaType(int position, MediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* granted) override;

 private:
  EffectFilter& effect_;
  bool checking_ = false;
};
