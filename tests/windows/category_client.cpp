// What the system says of the registered filters, asked as a graph builder asks, against the
// toolchain's headers alone: the system device enumerator's DirectShow filter category, and
// the filter mapper's search by pin types and merit.
//
//   category_client
//
// Prints one line per filter: "listed CLSID NAME" for each in the category, "audio CLSID"
// for each the mapper finds with an audio input and an audio output at merit "do not use"
// or above, and "above CLSID" for each it finds above that merit. Exit 0, or 1 with a line
// on stderr naming the step that failed.
#include <windows.h>
#include <dshow.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void Fail(const char* step, HRESULT hr) {
  std::fprintf(stderr, "category_client: %s failed (0x%08lX)\n", step, static_cast<unsigned long>(hr));
  std::exit(1);
}

void Check(HRESULT hr, const char* step) {
  if (FAILED(hr)) Fail(step, hr);
}

// A property of a moniker's bag as UTF-8 text; empty when it has none.
std::string Property(IMoniker* moniker, const wchar_t* name) {
  IPropertyBag* bag = nullptr;
  Check(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)), "BindToStorage");
  VARIANT value;
  VariantInit(&value);
  std::string text;
  if (SUCCEEDED(bag->Read(name, &value, nullptr)) && value.vt == VT_BSTR) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, value.bstrVal, -1, nullptr, 0, nullptr, nullptr);
    if (size > 1) {
      text.resize(static_cast<std::size_t>(size));
      WideCharToMultiByte(CP_UTF8, 0, value.bstrVal, -1, &text[0], size, nullptr, nullptr);
      text.resize(static_cast<std::size_t>(size - 1));
    }
  }
  VariantClear(&value);
  bag->Release();
  return text;
}

// Prints "PREFIX CLSID[ NAME]" for every moniker of `monikers`, and releases them.
void PrintAll(IEnumMoniker* monikers, const char* prefix, bool withName) {
  if (!monikers) return;  // S_FALSE: an empty category
  IMoniker* moniker = nullptr;
  while (monikers->Next(1, &moniker, nullptr) == S_OK) {
    const std::string clsid = Property(moniker, L"CLSID");
    if (withName) {
      std::printf("%s %s %s\n", prefix, clsid.c_str(), Property(moniker, L"FriendlyName").c_str());
    } else {
      std::printf("%s %s\n", prefix, clsid.c_str());
    }
    moniker->Release();
  }
  monikers->Release();
}

// The filters with an audio input and an audio output at `merit` or above.
IEnumMoniker* AudioFilters(IFilterMapper2* mapper, DWORD merit) {
  const GUID audio[2] = {MEDIATYPE_Audio, MEDIASUBTYPE_IEEE_FLOAT};
  IEnumMoniker* monikers = nullptr;
  Check(mapper->EnumMatchingFilters(&monikers, 0, FALSE, merit, TRUE, 1, audio, nullptr, nullptr, FALSE, TRUE, 1,
                                    audio, nullptr, nullptr),
        "EnumMatchingFilters");
  return monikers;
}

}  // namespace

int main() {
  Check(CoInitializeEx(nullptr, COINIT_MULTITHREADED), "CoInitializeEx");

  ICreateDevEnum* devices = nullptr;
  Check(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                         reinterpret_cast<void**>(&devices)),
        "creating the system device enumerator");
  IEnumMoniker* category = nullptr;
  Check(devices->CreateClassEnumerator(CLSID_LegacyAmFilterCategory, &category, 0), "CreateClassEnumerator");
  PrintAll(category, "listed", true);
  devices->Release();

  IFilterMapper2* mapper = nullptr;
  Check(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                         reinterpret_cast<void**>(&mapper)),
        "creating the filter mapper");
  PrintAll(AudioFilters(mapper, MERIT_DO_NOT_USE), "audio", false);
  PrintAll(AudioFilters(mapper, MERIT_DO_NOT_USE + 1), "above", false);
  mapper->Release();

  CoUninitialize();
  return 0;
}
