// Pins: an output pin connects to an input pin by proposing media types until the input
// accepts one, then agrees an allocator; samples, end of stream, flushes and segments go
// from output to input. Each pin's AddRef and Release are its filter's.
#pragma once

#include <string>

#include "platform/base_filter.h"
#include "platform/com_ptr.h"
#include "platform/media_type.h"
#include "platform/sample_output.h"

class BasePin : public IPin {
 public:
  // IUnknown: the filter's count.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IPin: control thread; connection changes take the filter lock.
  HRESULT STDMETHODCALLTYPE Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE Disconnect() override;
  HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override;
  HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override;
  HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override;
  HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) override;
  HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** types) override;
  HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin** pins, ULONG* count) override;
  HRESULT STDMETHODCALLTYPE EndOfStream() override;
  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;
  HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

  // What a pin decides for itself.
  // S_OK when the pin takes `type`; a failure otherwise.
  virtual HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) = 0;
  // Keeps the connection's type.
  virtual HRESULT SetMediaType(const AM_MEDIA_TYPE& type);
  // The types the pin proposes, by position: S_OK, or VFW_S_NO_MORE_ITEMS past the last.
  virtual HRESULT GetMediaType(int position, MediaType* type);
  // After both sides agreed on a type.
  virtual HRESULT CompleteConnect(IPin* receivePin);
  // Streaming starts (paused from stopped) and stops.
  virtual HRESULT Active() { return S_OK; }
  virtual HRESULT Inactive() { return S_OK; }
  // A filter's run: nothing for most pins.
  virtual HRESULT Run(REFERENCE_TIME) { return S_OK; }

  bool IsConnected() const { return connected_.Get() != nullptr; }
  IPin* Peer() const { return connected_.Get(); }
  const MediaType& CurrentType() const { return type_; }
  const std::u16string& Name() const { return name_; }
  PIN_DIRECTION Direction() const { return direction_; }
  BaseFilter& Filter() const { return filter_; }

 protected:
  BasePin(BaseFilter& filter, PIN_DIRECTION direction, std::u16string name)
      : filter_(filter), direction_(direction), name_(std::move(name)) {}
  virtual ~BasePin() = default;

  // Undoes what CompleteConnect set up.
  virtual void BreakConnect() {}

  bool flushing_ = false;
  REFERENCE_TIME segmentStart_ = 0;
  REFERENCE_TIME segmentStop_ = 0;
  double segmentRate_ = 1.0;

 private:
  HRESULT AttemptConnection(IPin* receivePin, const AM_MEDIA_TYPE& type);
  HRESULT TryTypes(IPin* receivePin, IEnumMediaTypes* types, const AM_MEDIA_TYPE* partial);

  BaseFilter& filter_;
  const PIN_DIRECTION direction_;
  const std::u16string name_;
  ComPtr<IPin> connected_;
  MediaType type_;
};

class BaseInputPin : public BasePin, public IMemInputPin {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return BasePin::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return BasePin::Release(); }

  // IMemInputPin. Receive: streaming thread.
  HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** allocator) override;
  HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
  HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) override;
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override = 0;
  HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** samples, std::int32_t count,
                                            std::int32_t* processed) override;
  HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override { return S_OK; }

  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;

  // The allocator the upstream output agreed on, or none.
  IMemAllocator* Allocator() const { return allocator_.Get(); }

 protected:
  BaseInputPin(BaseFilter& filter, std::u16string name) : BasePin(filter, PINDIR_INPUT, std::move(name)) {}
  void BreakConnect() override { allocator_.Reset(); }

 private:
  ComPtr<IMemAllocator> allocator_;
};

class BaseOutputPin : public BasePin, public SampleOutput {
 public:
  // SampleOutput: streaming thread.
  bool IsConnected() const override { return BasePin::IsConnected(); }
  HRESULT GetDeliveryBuffer(IMediaSample** sample) override;
  HRESULT Deliver(IMediaSample* sample) override;
  HRESULT DeliverEndOfStream() override;
  bool DownstreamReadsSilenceFlag() const override { return downstreamAllocator_; }
  HRESULT DeliverBeginFlush();
  HRESULT DeliverEndFlush();
  HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

  // Input-side operations make no sense on an output.
  HRESULT STDMETHODCALLTYPE EndOfStream() override { return E_UNEXPECTED; }
  HRESULT STDMETHODCALLTYPE BeginFlush() override { return E_UNEXPECTED; }
  HRESULT STDMETHODCALLTYPE EndFlush() override { return E_UNEXPECTED; }

  HRESULT Active() override;
  HRESULT Inactive() override;

  // The buffers this output needs: set them on `allocator` and report what it granted.
  virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* granted) = 0;

 protected:
  BaseOutputPin(BaseFilter& filter, std::u16string name) : BasePin(filter, PINDIR_OUTPUT, std::move(name)) {}
  // Agrees an allocator with the input downstream.
  HRESULT CompleteConnect(IPin* receivePin) override;
  void BreakConnect() override;

 private:
  ComPtr<IMemInputPin> input_;
  ComPtr<IMemAllocator> allocator_;
  bool downstreamAllocator_ = false;  // the input downstream offered allocator_
};
