// The interfaces of the DirectShow-style filter layer: filters with pins that connect by
// negotiating a media type, samples from allocators, and the graph that holds filters.
// A compact host layer: only what plug-ins and our host use.
#pragma once

#include <cstdint>

#include "platform/media_sample.h"
#include "platform/media_type.h"
#include "platform/stream.h"

using LPWSTR = char16_t*;

// Published identifiers; MakeGuid parses each one at compile time, so a malformed one does not
// build.
inline constexpr IID IID_IPin = MakeGuid("{56A86891-0AD4-11CE-B03A-0020AF0BA770}");
inline constexpr IID IID_IEnumPins = MakeGuid("{56A86892-0AD4-11CE-B03A-0020AF0BA770}");
inline constexpr IID IID_IEnumMediaTypes = MakeGuid("{89C31040-846B-11CE-97D3-00AA0055595A}");
inline constexpr IID IID_IBaseFilter = MakeGuid("{56A86895-0AD4-11CE-B03A-0020AF0BA770}");
inline constexpr IID IID_IMediaFilter = MakeGuid("{56A86899-0AD4-11CE-B03A-0020AF0BA770}");
inline constexpr IID IID_IMemAllocator = MakeGuid("{56A8689C-0AD4-11CE-B03A-0020AF0BA770}");
inline constexpr IID IID_IMemInputPin = MakeGuid("{56A8689D-0AD4-11CE-B03A-0020AF0BA770}");
inline constexpr IID IID_IFilterGraph = MakeGuid("{56A8689F-0AD4-11CE-B03A-0020AF0BA770}");
inline constexpr IID IID_IMediaEventSink = MakeGuid("{56A868A2-0AD4-11CE-B03A-0020AF0BA770}");
inline constexpr IID IID_IAMovieSetup = MakeGuid("{A3D8CEC0-7E5A-11CF-BBC5-00805F6CEF20}");
// Seeking and position: an in-place filter hands these through to its upstream pin.
inline constexpr IID IID_IMediaSeeking = MakeGuid("{36B73880-C2C8-11CF-8B46-00805F6CEF60}");
inline constexpr IID IID_IMediaPosition = MakeGuid("{56A868B2-0AD4-11CE-B03A-0020AF0BA770}");

// Failure statuses of the filter layer; FilterGraph::RemoveFilter returns VFW_E_NOT_FOUND for a
// filter it does not hold.
inline constexpr HRESULT VFW_E_ALREADY_CONNECTED = MakeStatus(0x80040204);
inline constexpr HRESULT VFW_E_NO_ACCEPTABLE_TYPES = MakeStatus(0x80040207);
inline constexpr HRESULT VFW_E_NOT_COMMITTED = MakeStatus(0x80040211);
inline constexpr HRESULT VFW_E_SIZENOTSET = MakeStatus(0x80040212);
inline constexpr HRESULT VFW_E_NO_ALLOCATOR = MakeStatus(0x8004020A);
inline constexpr HRESULT VFW_E_WRONG_STATE = MakeStatus(0x80040227);
inline constexpr HRESULT VFW_E_NOT_FOUND = MakeStatus(0x80040216);
inline constexpr HRESULT VFW_E_ENUM_OUT_OF_SYNC = MakeStatus(0x80040203);

// Event codes a filter sends its graph.
inline constexpr std::int32_t EC_GRAPH_CHANGED = 0x50;

// Both enums fix their underlying type at 32 bits, so their size across the interface boundary
// does not depend on the compiler.
enum PIN_DIRECTION : std::int32_t { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };
enum FILTER_STATE : std::int32_t { State_Stopped = 0, State_Paused = 1, State_Running = 2 };

struct IBaseFilter;
struct IFilterGraph;

// achName is a fixed array of 128 UTF-16 units written in place, not a pointer the caller frees.
struct PIN_INFO {
  IBaseFilter* pFilter;  // counted: the caller releases it
  PIN_DIRECTION dir;
  char16_t achName[128];
};

struct FILTER_INFO {
  char16_t achName[128];
  IFilterGraph* pGraph;  // counted, or none
};

// In SetProperties the first argument is the request and the second receives the values granted.
struct ALLOCATOR_PROPERTIES {
  std::int32_t cBuffers;
  std::int32_t cbBuffer;
  std::int32_t cbAlign;
  std::int32_t cbPrefix;
};

// Next writes at most count types, fetched may be null only when count is 1, and S_FALSE means
// fewer were written, as SnapshotEnumerator keeps it.
struct IEnumMediaTypes : IUnknown {
  // Each type is task-allocated; the caller frees it with DeleteMediaType.
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumMediaTypes** copy) = 0;

 protected:
  // The destructor is protected and non-virtual, so no one deletes an object through an interface
  // pointer and objects go only by Release; the same holds for every interface here.
  ~IEnumMediaTypes() = default;
};

struct IPin : IUnknown {
  // Called on the output pin with the input; a null type lets the two negotiate, which Reconnect
  // relies on.
  virtual HRESULT STDMETHODCALLTYPE Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT STDMETHODCALLTYPE Disconnect() = 0;
  // Hands back a counted peer; DisconnectFilter and Reconnect take a failure to mean there is no
  // connection.
  virtual HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) = 0;
  virtual HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** types) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin** pins, ULONG* count) = 0;
  // End of stream, flushing and new segments are announced to connected pins.
  virtual HRESULT STDMETHODCALLTYPE EndOfStream() = 0;
  virtual HRESULT STDMETHODCALLTYPE BeginFlush() = 0;
  virtual HRESULT STDMETHODCALLTYPE EndFlush() = 0;
  virtual HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) = 0;

 protected:
  ~IPin() = default;
};

struct IEnumPins : IUnknown {
  // Each pin written is counted, and the caller releases it, as DisconnectFilter does.
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, IPin** pins, ULONG* fetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumPins** copy) = 0;

 protected:
  ~IEnumPins() = default;
};

// An allocator is sized with SetProperties and committed before GetBuffer can hand out samples;
// Decommit ends that.
struct IMemAllocator : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetProperties(ALLOCATOR_PROPERTIES* properties) = 0;
  virtual HRESULT STDMETHODCALLTYPE Commit() = 0;
  virtual HRESULT STDMETHODCALLTYPE Decommit() = 0;
  // Waits for a free buffer while the allocator is committed.
  virtual HRESULT STDMETHODCALLTYPE GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end,
                                              DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReleaseBuffer(IMediaSample* sample) = 0;

 protected:
  ~IMemAllocator() = default;
};

struct IMemInputPin : IUnknown {
  // The input side of sample transport: the output pin learns the input's allocator and
  // requirements, tells it which allocator it chose, then delivers samples through Receive.
  virtual HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** allocator) = 0;
  virtual HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) = 0;
  virtual HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** samples, std::int32_t count,
                                                    std::int32_t* processed) = 0;
  // Tells the output pin whether Receive may wait.
  virtual HRESULT STDMETHODCALLTYPE ReceiveCanBlock() = 0;

 protected:
  ~IMemInputPin() = default;
};

struct IMediaFilter : IPersist {
  // Stop, Pause and Run move the filter between the FILTER_STATE values; Run takes the reference
  // time at which streaming starts.
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
  virtual HRESULT STDMETHODCALLTYPE Pause() = 0;
  virtual HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) = 0;
  // May wait up to the timeout for a change of state to finish.
  virtual HRESULT STDMETHODCALLTYPE GetState(DWORD millisecondsTimeout, FILTER_STATE* state) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSyncSource(IUnknown* clock) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSyncSource(IUnknown** clock) = 0;

 protected:
  ~IMediaFilter() = default;
};

struct IBaseFilter : IMediaFilter {
  virtual HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** pins) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindPin(const char16_t* id, IPin** pin) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) = 0;
  // A null graph and name mean the filter leaves its graph; FilterGraph passes them in
  // RemoveFilter and in its destructor.
  virtual HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, const char16_t* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR* vendorInfo) = 0;

 protected:
  ~IBaseFilter() = default;
};

// FilterGraph implements this, answering EnumFilters and FindFilterByName with E_NOTIMPL and
// SetDefaultSyncSource with S_OK.
struct IFilterGraph : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE AddFilter(IBaseFilter* filter, const char16_t* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveFilter(IBaseFilter* filter) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumFilters(IUnknown** filters) = 0;  // not offered
  virtual HRESULT STDMETHODCALLTYPE FindFilterByName(const char16_t* name, IBaseFilter** filter) = 0;
  virtual HRESULT STDMETHODCALLTYPE ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* type) = 0;
  // Breaks the pin's connection and connects it again, negotiating the type afresh.
  virtual HRESULT STDMETHODCALLTYPE Reconnect(IPin* pin) = 0;
  virtual HRESULT STDMETHODCALLTYPE Disconnect(IPin* pin) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDefaultSyncSource() = 0;

 protected:
  ~IFilterGraph() = default;
};

struct IMediaEventSink : IUnknown {
  // FilterGraph queues each notification with its two parameters for the host to take later, and
  // accepts them from any thread.
  virtual HRESULT STDMETHODCALLTYPE Notify(std::int32_t eventCode, std::intptr_t param1, std::intptr_t param2) = 0;

 protected:
  ~IMediaEventSink() = default;
};

// The filter's own registration with the filter mapper.
struct IAMovieSetup : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Register() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unregister() = 0;

 protected:
  ~IAMovieSetup() = default;
};
