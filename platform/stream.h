// Byte streams and the persistence interfaces that save settings into them.
#pragma once

#include <cstdint>

#include "platform/unknown.h"

inline constexpr IID IID_IStream = MakeGuid("{0000000C-0000-0000-C000-000000000046}");
inline constexpr IID IID_IPersist = MakeGuid("{0000010C-0000-0000-C000-000000000046}");
inline constexpr IID IID_IPersistStream = MakeGuid("{00000109-0000-0000-C000-000000000046}");

inline constexpr HRESULT STG_E_MEDIUMFULL = MakeStatus(0x80030070);

// Sequential reads and writes that report how many bytes moved: a read that reaches the
// end moves fewer bytes and answers S_FALSE; a write that cannot finish answers a failure.
struct IStream : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Read(void* data, ULONG bytes, ULONG* bytesRead) = 0;
  virtual HRESULT STDMETHODCALLTYPE Write(const void* data, ULONG bytes, ULONG* bytesWritten) = 0;

 protected:
  ~IStream() = default;
};

struct IPersist : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) = 0;

 protected:
  ~IPersist() = default;
};

struct IPersistStream : IPersist {
  virtual HRESULT STDMETHODCALLTYPE IsDirty() = 0;  // S_OK dirty, S_FALSE clean
  virtual HRESULT STDMETHODCALLTYPE Load(IStream* stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSizeMax(std::uint64_t* size) = 0;

 protected:
  ~IPersistStream() = default;
};
