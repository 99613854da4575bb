// Interfaces between a plug-in and its host: the edit notifications that let a host record
// a page's edits, the property-page handshake, and the timing services a host offers.
#pragma once

#include <cstdint>

#include "platform/unknown.h"

inline constexpr IID IID_IParamEditNotify = MakeGuid("{B8E0480A-E08D-4A5D-9228-248017032368}");
inline constexpr IID IID_IParamEditNotifyHost = MakeGuid("{F5011136-C416-48B9-8C35-E7C5F9AA6FDF}");
inline constexpr IID IID_IHostTempoMap = MakeGuid("{FF76F7C3-F166-11D1-A8E0-0000A0090DAF}");
inline constexpr IID IID_IHostTimeConverter = MakeGuid("{FF94ABA0-4DF9-4120-947D-5E303E49B81F}");
inline constexpr IID IID_IHostContext = MakeGuid("{FA1B1A27-8B1E-4C4C-9EAE-F8C60E05381D}");
inline constexpr IID IID_IHostOutputNotify = MakeGuid("{439E1EF6-2CBA-48F8-A857-51C5724A4F6C}");
inline constexpr IID IID_IDispatch = MakeGuid("{00020400-0000-0000-C000-000000000046}");
inline constexpr IID IID_ISpecifyPropertyPages = MakeGuid("{B196B28B-BAB4-101A-B69C-00AA00341D07}");
inline constexpr IID IID_IPropertyPage = MakeGuid("{B196B28D-BAB4-101A-B69C-00AA00341D07}");

// Edits made on a page: begun, values changed (host values), ended.
struct IParamEditNotify : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE BeginEdit(const DWORD* indices, DWORD count) = 0;
  virtual HRESULT STDMETHODCALLTYPE ValuesChanged(const DWORD* indices, DWORD count, const float* values) = 0;
  virtual HRESULT STDMETHODCALLTYPE EndEdit(const DWORD* indices, DWORD count) = 0;

 protected:
  ~IParamEditNotify() = default;
};

// How the host hands a plug-in its own edit sink (none is allowed).
struct IParamEditNotifyHost : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetEditNotify(IParamEditNotify* sink) = 0;

 protected:
  ~IParamEditNotifyHost() = default;
};

// Milliseconds and musical ticks; the tempo in hundredths of a beat per minute.
struct IHostTempoMap : IUnknown {
  virtual std::int32_t STDMETHODCALLTYPE TicksToMilliseconds(std::int32_t ticks) = 0;
  virtual std::int32_t STDMETHODCALLTYPE MillisecondsToTicks(std::int32_t milliseconds) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
  virtual std::int32_t STDMETHODCALLTYPE TempoAt(std::int32_t tick, std::int32_t* unused, std::int32_t* tempo) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
  virtual HRESULT STDMETHODCALLTYPE ReleaseTempoQuery(std::int32_t queryResult) = 0;

 protected:
  ~IHostTempoMap() = default;
};

// A time record converted in place: format 2 sample frames, format 3 host ticks.
struct HostTime {
  std::int32_t format;
  std::int32_t padding;
  std::int64_t value;
};
static_assert(sizeof(HostTime) == 16);

struct IHostTimeConverter : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE ConvertTime(HostTime* time, std::int32_t targetFormat) = 0;

 protected:
  ~IHostTimeConverter() = default;
};

// Held and handed back; never called.
struct IHostContext : IUnknown {
 protected:
  ~IHostContext() = default;
};

// Phase 1 before a change of a filter's outputs (a failure cancels it), phase 2 after.
struct IHostOutputNotify : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE OutputsChanging(std::int32_t phase, IUnknown* filter, std::int32_t outputCount) = 0;

 protected:
  ~IHostOutputNotify() = default;
};

// Automation by name and dispatch: not offered by the plug-ins (all E_NOTIMPL).
struct IDispatch : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(std::uint32_t* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(std::uint32_t index, DWORD locale, void** info) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, char16_t** names, std::uint32_t count, DWORD locale,
                                                  std::int32_t* ids) = 0;
  virtual HRESULT STDMETHODCALLTYPE Invoke(std::int32_t id, REFIID iid, DWORD locale, std::uint16_t flags, void* params,
                                           void* result, void* exception, std::uint32_t* argumentError) = 0;

 protected:
  ~IDispatch() = default;
};

// A counted array of class identifiers, task-allocated.
struct CAUUID {
  ULONG cElems;
  GUID* pElems;
};

struct ISpecifyPropertyPages : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) = 0;

 protected:
  ~ISpecifyPropertyPages() = default;
};

inline constexpr IID IID_IPropertyPageSite = MakeGuid("{B196B28C-BAB4-101A-B69C-00AA00341D07}");

struct SIZE {
  std::int32_t cx, cy;
};

// What a page tells its frame: caption and size in pixels (scale 1), strings task-allocated.
struct PROPPAGEINFO {
  ULONG cb;
  char16_t* pszTitle;
  SIZE size;
  char16_t* pszDocString;
  char16_t* pszHelpFile;
  DWORD dwHelpContext;
};

// Status bits a page reports to its frame.
inline constexpr DWORD PROPPAGESTATUS_DIRTY = 0x1;
inline constexpr DWORD PROPPAGESTATUS_VALIDATE = 0x2;

// The host's frame around a page.
struct IPropertyPageSite : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE OnStatusChange(DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetLocaleID(DWORD* locale) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPageContainer(IUnknown** container) = 0;
  virtual HRESULT STDMETHODCALLTYPE TranslateAccelerator(void* message) = 0;

 protected:
  ~IPropertyPageSite() = default;
};

struct IPropertyPage : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetPageSite(IPropertyPageSite* site) = 0;
  // On this platform the parent window is the host's forms::PageFrame.
  virtual HRESULT STDMETHODCALLTYPE Activate(void* parentWindow, const void* rect, BOOL modal) = 0;
  virtual HRESULT STDMETHODCALLTYPE Deactivate() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* info) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetObjects(ULONG count, IUnknown** objects) = 0;
  virtual HRESULT STDMETHODCALLTYPE Show(std::uint32_t command) = 0;
  virtual HRESULT STDMETHODCALLTYPE Move(const void* rect) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsPageDirty() = 0;
  virtual HRESULT STDMETHODCALLTYPE Apply() = 0;
  virtual HRESULT STDMETHODCALLTYPE Help(const char16_t* helpDirectory) = 0;
  virtual HRESULT STDMETHODCALLTYPE TranslateAccelerator(void* message) = 0;

 protected:
  ~IPropertyPage() = default;
};
