#include "platform/win32/system_filter_mapper.h"

#include <windows.h>
#include <dshow.h>

#include <cstring>

#include "platform/win32/text_utf16.h"

namespace {
CLSID ClsidFrom(const void* bytes) {
  CLSID clsid;
  std::memcpy(&clsid, bytes, sizeof clsid);
  return clsid;
}

// The filter mapper, with COM started on this thread for as long as it lives. Registration
// may run where nobody started COM (a host calling DllRegisterServer itself).
class FilterMapper {
 public:
  FilterMapper() {
    const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // RPC_E_CHANGED_MODE: started already, in the other model; usable as it is.
    started_ = SUCCEEDED(started);
    if (FAILED(started) && started != RPC_E_CHANGED_MODE) {
      status_ = started;
      return;
    }
    status_ = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                               reinterpret_cast<void**>(&mapper_));
  }
  FilterMapper(const FilterMapper&) = delete;
  FilterMapper& operator=(const FilterMapper&) = delete;
  ~FilterMapper() {
    if (mapper_) mapper_->Release();
    if (started_) CoUninitialize();
  }

  HRESULT status() const { return status_; }
  IFilterMapper2* operator->() const { return mapper_; }

 private:
  IFilterMapper2* mapper_ = nullptr;
  HRESULT status_ = E_FAIL;
  bool started_ = false;
};
}  // namespace

std::int32_t RegisterWithSystemFilterMapper(const void* filterClsid, const char* nameUtf8, std::uint32_t merit) {
  FilterMapper mapper;
  if (FAILED(mapper.status())) return mapper.status();
  const std::wstring name = Utf16FromUtf8(nameUtf8);
  if (name.empty()) return E_INVALIDARG;

  // Each pin exactly once, neither rendered, taking audio of any subtype.
  static const REGPINTYPES kAudio = {&MEDIATYPE_Audio, &MEDIASUBTYPE_NULL};
  wchar_t inputName[] = L"Input";
  wchar_t outputName[] = L"Output";
  REGFILTERPINS pins[2] = {};
  pins[0].strName = inputName;
  pins[0].bOutput = FALSE;
  pins[0].strConnectsToPin = outputName;
  pins[0].nMediaTypes = 1;
  pins[0].lpMediaType = &kAudio;
  pins[1].strName = outputName;
  pins[1].bOutput = TRUE;
  pins[1].strConnectsToPin = inputName;
  pins[1].nMediaTypes = 1;
  pins[1].lpMediaType = &kAudio;

  REGFILTER2 filter = {};
  filter.dwVersion = 1;
  filter.dwMerit = merit;
  filter.cPins = 2;
  filter.rgPins = pins;
  return mapper->RegisterFilter(ClsidFrom(filterClsid), name.c_str(), nullptr, &CLSID_LegacyAmFilterCategory,
                                nullptr, &filter);
}

std::int32_t UnregisterFromSystemFilterMapper(const void* filterClsid) {
  FilterMapper mapper;
  if (FAILED(mapper.status())) return mapper.status();
  const HRESULT result = mapper->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr, ClsidFrom(filterClsid));
  // Not listed (the key or the value is missing) is what unregistration wants.
  if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) return S_OK;
  return result;
}
