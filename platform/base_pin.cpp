/*
 * Implements the connection handshake and the default streaming behaviour of pins. An output's
 * Connect tries a fully specified type directly; otherwise it walks the input's proposed types and
 * then its own. AttemptConnection stores the peer and type before asking the input to
 * ReceiveConnection, and undoes both on any failure. Input pins hand out or accept an allocator,
 * and output pins in CompleteConnect take the input's allocator when it offers one and size
 * buffers through DecideBufferSize. Active and Inactive commit and decommit that allocator, and
 * the Deliver calls forward to the peer.
 */
#include "platform/base_pin.h"

#include <cstring>

#include "platform/enumerators.h"
#include "platform/memory_allocator.h"

namespace {
// A type with GUID_NULL in any of major type, subtype or format is partial and goes through the
// type walk in Connect.
bool FullySpecified(const AM_MEDIA_TYPE& type) {
  return type.majortype != GUID_NULL && type.subtype != GUID_NULL && type.formattype != GUID_NULL;
}

// Whether `candidate` fits what a caller asked for, where GUID_NULL fields mean any.
bool Matches(const AM_MEDIA_TYPE& candidate, const AM_MEDIA_TYPE* partial) {
  // No partial type given: every candidate fits.
  if (!partial) return true;
  return (partial->majortype == GUID_NULL || partial->majortype == candidate.majortype) &&
         (partial->subtype == GUID_NULL || partial->subtype == candidate.subtype) &&
         (partial->formattype == GUID_NULL || partial->formattype == candidate.formattype);
}
}  // namespace

HRESULT BasePin::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IPin) {
    *object = static_cast<IPin*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// The pin has no count of its own, so a reference held on a pin keeps the whole filter alive.
ULONG BasePin::AddRef() { return filter_.AddRef(); }
ULONG BasePin::Release() { return filter_.Release(); }

HRESULT BasePin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) {
  if (!receivePin) return E_POINTER;
  // Only outputs start a connection; the input's side is ReceiveConnection.
  if (direction_ != PINDIR_OUTPUT) return E_UNEXPECTED;
  FilterLockGuard guard(filter_.Lock());
  if (IsConnected()) return VFW_E_ALREADY_CONNECTED;
  if (filter_.State() != State_Stopped) return VFW_E_WRONG_STATE;
  // A fully specified type is tried alone, and if it fails no other type is tried.
  if (type && FullySpecified(*type)) return AttemptConnection(receivePin, *type);

  // Types the input proposes first, then our own.
  ComPtr<IEnumMediaTypes> theirs;
  if (SUCCEEDED(receivePin->EnumMediaTypes(theirs.Put())) && theirs) {
    // A failure here only means none matched, so the walk falls through to our own list and this
    // code is dropped.
    if (SUCCEEDED(TryTypes(receivePin, theirs.Get(), type))) return S_OK;
  }
  ComPtr<IEnumMediaTypes> ours;
  if (SUCCEEDED(EnumMediaTypes(ours.Put())) && ours) {
    if (SUCCEEDED(TryTypes(receivePin, ours.Get(), type))) return S_OK;
  }
  return VFW_E_NO_ACCEPTABLE_TYPES;
}

HRESULT BasePin::TryTypes(IPin* receivePin, IEnumMediaTypes* types, const AM_MEDIA_TYPE* partial) {
  AM_MEDIA_TYPE* candidate = nullptr;
  ULONG fetched = 0;
  // Ends at the first result from Next other than S_OK, including S_FALSE at the end of the list.
  // Each candidate is freed whether or not it connected.
  while (types->Next(1, &candidate, &fetched) == S_OK && fetched == 1) {
    // Matches runs first, so types outside the partial request never reach CheckMediaType.
    const bool connected = Matches(*candidate, partial) && SUCCEEDED(AttemptConnection(receivePin, *candidate));
    DeleteMediaType(candidate);
    if (connected) return S_OK;
  }
  return VFW_E_NO_ACCEPTABLE_TYPES;
}

HRESULT BasePin::AttemptConnection(IPin* receivePin, const AM_MEDIA_TYPE& type) {
  // S_FALSE or any other success code counts as a refusal and becomes VFW_E_TYPE_NOT_ACCEPTED;
  // failures pass through unchanged.
  if (const HRESULT hr = CheckMediaType(&type); hr != S_OK) {
    return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
  }
  // The peer is set before SetMediaType and the handshake, so those steps already see this pin as
  // connected.
  connected_ = ComPtr<IPin>(receivePin);
  HRESULT hr = SetMediaType(type);
  if (SUCCEEDED(hr)) hr = receivePin->ReceiveConnection(this, &type);
  if (SUCCEEDED(hr)) {
    hr = CompleteConnect(receivePin);
    // The input has already accepted at this point, so a failure here must disconnect it too.
    if (FAILED(hr)) receivePin->Disconnect();
  }
  // Any failure runs BreakConnect, then clears the peer and the type, leaving the pin as it was
  // before the attempt.
  if (FAILED(hr)) {
    BreakConnect();
    connected_.Reset();
    type_ = MediaType();
  }
  return hr;
}

// The input side makes the same checks as Connect, but takes the connector's type as given, with
// no negotiation.
HRESULT BasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
  if (!connector || !type) return E_POINTER;
  if (direction_ != PINDIR_INPUT) return E_UNEXPECTED;
  FilterLockGuard guard(filter_.Lock());
  if (IsConnected()) return VFW_E_ALREADY_CONNECTED;
  if (filter_.State() != State_Stopped) return VFW_E_WRONG_STATE;
  if (const HRESULT hr = CheckMediaType(type); hr != S_OK) {
    return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
  }
  connected_ = ComPtr<IPin>(connector);
  HRESULT hr = SetMediaType(*type);
  if (SUCCEEDED(hr)) hr = CompleteConnect(connector);
  if (FAILED(hr)) {
    BreakConnect();
    connected_.Reset();
    type_ = MediaType();
  }
  return hr;
}

HRESULT BasePin::Disconnect() {
  FilterLockGuard guard(filter_.Lock());
  if (filter_.State() != State_Stopped) return VFW_E_WRONG_STATE;
  // S_FALSE tells the caller there was nothing to break. Only this side is cleared; the peer is
  // not told.
  if (!IsConnected()) return S_FALSE;
  BreakConnect();
  connected_.Reset();
  type_ = MediaType();
  return S_OK;
}

HRESULT BasePin::ConnectedTo(IPin** pin) {
  if (!pin) return E_POINTER;
  FilterLockGuard guard(filter_.Lock());
  *pin = connected_.Get();
  if (!*pin) return VFW_E_NOT_CONNECTED;
  (*pin)->AddRef();
  return S_OK;
}

HRESULT BasePin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  FilterLockGuard guard(filter_.Lock());
  if (!IsConnected()) {
    *type = AM_MEDIA_TYPE{};
    return VFW_E_NOT_CONNECTED;
  }
  return CopyMediaType(type, &type_.Get());
}

HRESULT BasePin::QueryPinInfo(PIN_INFO* info) {
  if (!info) return E_POINTER;
  *info = PIN_INFO{};
  info->pFilter = &filter_;
  filter_.AddRef();
  info->dir = direction_;
  const std::size_t length = std::min<std::size_t>(name_.size(), 127);
  std::memcpy(info->achName, name_.data(), length * sizeof(char16_t));
  return S_OK;
}

HRESULT BasePin::QueryDirection(PIN_DIRECTION* direction) {
  if (!direction) return E_POINTER;
  *direction = direction_;
  return S_OK;
}

HRESULT BasePin::QueryId(LPWSTR* id) {
  if (!id) return E_POINTER;
  // Allocated with the COM task allocator, so the caller frees it with CoTaskMemFree. The size
  // includes the terminating zero: a 4-character name takes 10 bytes.
  auto* text = static_cast<char16_t*>(CoTaskMemAlloc((name_.size() + 1) * sizeof(char16_t)));
  if (!text) return E_OUTOFMEMORY;
  std::memcpy(text, name_.c_str(), (name_.size() + 1) * sizeof(char16_t));
  *id = text;
  return S_OK;
}

HRESULT BasePin::QueryAccept(const AM_MEDIA_TYPE* type) {
  const HRESULT hr = CheckMediaType(type);
  // Any answer other than S_OK, failures included, is reported as S_FALSE.
  return hr == S_OK ? S_OK : S_FALSE;
}

HRESULT BasePin::EnumMediaTypes(IEnumMediaTypes** types) {
  if (!types) return E_POINTER;
  std::vector<MediaType> proposed;
  try {
    // Positions count up from 0 until GetMediaType returns anything but S_OK, so the base pin,
    // which proposes nothing, yields an empty list.
    for (int position = 0;; ++position) {
      MediaType type;
      if (GetMediaType(position, &type) != S_OK) break;
      proposed.push_back(type);
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  *types = MediaTypeEnumerator::Create(std::move(proposed));
  return *types ? S_OK : E_OUTOFMEMORY;
}

HRESULT BasePin::QueryInternalConnections(IPin**, ULONG*) { return E_NOTIMPL; }

HRESULT BasePin::EndOfStream() { return S_OK; }
HRESULT BasePin::BeginFlush() { return S_OK; }
HRESULT BasePin::EndFlush() { return S_OK; }

HRESULT BasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  segmentStart_ = start;
  segmentStop_ = stop;
  segmentRate_ = rate;
  return S_OK;
}

HRESULT BasePin::SetMediaType(const AM_MEDIA_TYPE& type) {
  type_ = MediaType(type);
  // An empty copy of a type whose major type is set is reported as out of memory; an empty result
  // for a GUID_NULL major type is accepted.
  return type_.Empty() && type.majortype != GUID_NULL ? E_OUTOFMEMORY : S_OK;
}

HRESULT BasePin::GetMediaType(int position, MediaType*) {
  // Proposes no types: negative positions are invalid, and any other position is past the end.
  return position < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
}

HRESULT BasePin::CompleteConnect(IPin*) { return S_OK; }

HRESULT BaseInputPin::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IMemInputPin) {
    *object = static_cast<IMemInputPin*>(this);
    AddRef();
    return S_OK;
  }
  return BasePin::QueryInterface(iid, object);
}

HRESULT BaseInputPin::GetAllocator(IMemAllocator** allocator) {
  if (!allocator) return E_POINTER;
  FilterLockGuard guard(Filter().Lock());
  // The first call creates an allocator and keeps it. Later calls return the kept one, whether it
  // was created here or set by NotifyAllocator.
  if (!allocator_) allocator_ = ComPtr<IMemAllocator>::Adopt(MemoryAllocator::Create());
  *allocator = allocator_.Get();
  // If creation failed, allocator_ stays empty, so the next call tries again.
  if (!*allocator) return E_OUTOFMEMORY;
  (*allocator)->AddRef();
  return S_OK;
}

HRESULT BaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL) {
  if (!allocator) return E_POINTER;
  FilterLockGuard guard(Filter().Lock());
  // Replaces any allocator made by GetAllocator, so the upstream output's choice wins.
  allocator_ = ComPtr<IMemAllocator>(allocator);
  return S_OK;
}

HRESULT BaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) { return E_NOTIMPL; }

HRESULT BaseInputPin::ReceiveMultiple(IMediaSample** samples, std::int32_t count,
                                      std::int32_t* processed) {
  if (!samples || !processed) return E_POINTER;
  *processed = 0;
  HRESULT hr = S_OK;
  // Stops at the first sample whose Receive returns anything but S_OK, S_FALSE included. processed
  // counts only the samples before it: if the third of five fails, processed is 2.
  while (*processed < count) {
    hr = Receive(samples[*processed]);
    if (hr != S_OK) break;
    ++*processed;
  }
  return hr;
}

HRESULT BaseInputPin::BeginFlush() {
  flushing_ = true;
  return S_OK;
}

HRESULT BaseInputPin::EndFlush() {
  flushing_ = false;
  return S_OK;
}

HRESULT BaseOutputPin::CompleteConnect(IPin* receivePin) {
  ComPtr<IMemInputPin> input;
  // Only an input with IMemInputPin can take samples. Any other input is refused here, and
  // AttemptConnection then disconnects it.
  if (FAILED(receivePin->QueryInterface(IID_IMemInputPin, input.PutVoid())) || !input) {
    return E_NOINTERFACE;
  }
  ComPtr<IMemAllocator> allocator;
  // offered records whether the allocator came from downstream; DownstreamReadsSilenceFlag later
  // reports it.
  const bool offered = SUCCEEDED(input->GetAllocator(allocator.Put())) && allocator;
  if (!offered) {
    // Our own buffers go to a filter that offered none and may not know the silence flag:
    // they carry no flag, so a silent buffer is delivered as written zeros.
    allocator = ComPtr<IMemAllocator>::Adopt(MemoryAllocator::Create(false));
    if (!allocator) return E_OUTOFMEMORY;
  }
  ALLOCATOR_PROPERTIES granted{};
  // Buffers are sized before the input is told. input_, allocator_ and the flag are set only when
  // both steps succeed, so a failure leaves the pin's allocator state untouched.
  HRESULT hr = DecideBufferSize(allocator.Get(), &granted);
  if (SUCCEEDED(hr)) hr = input->NotifyAllocator(allocator.Get(), 0);
  if (FAILED(hr)) return hr;
  input_ = input;
  allocator_ = allocator;
  downstreamAllocator_ = offered;
  return S_OK;
}

void BaseOutputPin::BreakConnect() {
  // Decommits before dropping the reference, so the allocator stops handing out buffers even if
  // others still count it.
  if (allocator_) allocator_->Decommit();
  allocator_.Reset();
  input_.Reset();
  downstreamAllocator_ = false;
}

// Without an agreed allocator, Active fails, and so does the filter's Pause from stopped.
HRESULT BaseOutputPin::Active() { return allocator_ ? allocator_->Commit() : VFW_E_NO_ALLOCATOR; }

HRESULT BaseOutputPin::Inactive() { return allocator_ ? allocator_->Decommit() : VFW_E_NO_ALLOCATOR; }

HRESULT BaseOutputPin::GetDeliveryBuffer(IMediaSample** sample) {
  if (!sample) return E_POINTER;
  if (!allocator_) return VFW_E_NO_ALLOCATOR;
  // Passes no times and no flags, so the allocator's default GetBuffer behaviour applies.
  return allocator_->GetBuffer(sample, nullptr, nullptr, 0);
}

HRESULT BaseOutputPin::Deliver(IMediaSample* sample) {
  if (!input_) return VFW_E_NOT_CONNECTED;
  return input_->Receive(sample);
}

HRESULT BaseOutputPin::DeliverEndOfStream() {
  // End of stream goes to the IPin peer rather than to input_, since EndOfStream is an IPin
  // method.
  IPin* peer = Peer();
  return peer ? peer->EndOfStream() : VFW_E_NOT_CONNECTED;
}

HRESULT BaseOutputPin::DeliverBeginFlush() {
  IPin* peer = Peer();
  return peer ? peer->BeginFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT BaseOutputPin::DeliverEndFlush() {
  IPin* peer = Peer();
  return peer ? peer->EndFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT BaseOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  IPin* peer = Peer();
  // The segment is forwarded unchanged; this pin's own segment fields are not updated.
  return peer ? peer->NewSegment(start, stop, rate) : VFW_E_NOT_CONNECTED;
}
