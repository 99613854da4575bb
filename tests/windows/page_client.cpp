// A Windows host showing a plug-in's property page, written against the toolchain's own COM
// and OLE headers: it creates a registered plug-in by class identifier, sets parameters
// through the standard media-parameter interface, hands the plug-in an edit sink of its
// own, and shows the plug-in's first page until the page is closed, either in the system's
// property frame (OleCreatePropertyFrame) or, with --own-frame, in a frame window of its own
// whose page site records the page's status changes.
//
//   page_client [--own-frame] CLSID STATUS.txt [INDEX=VALUE...]
//
// While the page is shown, STATUS.txt is rewritten every 50 ms: "page LEFT TOP WIDTH
// HEIGHT" (the page window on the screen), "apply 0|1" (the system's frame: whether its Apply
// button is enabled) or "dirty 0|1" (the own frame: whether the page told its site it is
// dirty and answers IsPageDirty so). The page is closed once a file STATUS.txt.close appears.
// Then the client prints "param INDEX VALUE" for every parameter and the edits its sink saw
// ("begin INDEX", "change INDEX VALUE", "end INDEX"), in order; exit 0 on success, 1 with a
// line on stderr naming the step that failed.
#include <windows.h>
#include <ole2.h>
#include <olectl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

// Interfaces the toolchain does not declare as a plug-in answers them. Declared with
// external linkage: in an unnamed namespace, with no implementation in this file, the
// compiler would take every call through them for unreachable.
namespace plugin_interfaces {

// The media-parameter interface in the standard's slot order (the toolchain's medparam.h
// lists its methods alphabetically, which a host must not call through).
const IID kIidMediaParams = {0x6D6CBB61, 0xA223, 0x44AA, {0x84, 0x2F, 0xA2, 0xF0, 0x67, 0x50, 0xBE, 0x6E}};
struct StandardMediaParams : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetParam(DWORD index, float* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetParam(DWORD index, float value) = 0;
};

// The suite's edit notifications: a page's edits begun, changed and ended, and how a host
// hands the plug-in its own sink for them.
const IID kIidParamEditNotify = {0xB8E0480A, 0xE08D, 0x4A5D, {0x92, 0x28, 0x24, 0x80, 0x17, 0x03, 0x23, 0x68}};
const IID kIidParamEditNotifyHost = {0xF5011136, 0xC416, 0x48B9, {0x8C, 0x35, 0xE7, 0xC5, 0xF9, 0xAA, 0x6F, 0xDF}};
struct ParamEditNotify : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE BeginEdit(const DWORD* indices, DWORD count) = 0;
  virtual HRESULT STDMETHODCALLTYPE ValuesChanged(const DWORD* indices, DWORD count, const float* values) = 0;
  virtual HRESULT STDMETHODCALLTYPE EndEdit(const DWORD* indices, DWORD count) = 0;
};
struct ParamEditNotifyHost : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetEditNotify(ParamEditNotify* sink) = 0;
};

}  // namespace plugin_interfaces

using namespace plugin_interfaces;

namespace {

// The Apply button of a property frame.
constexpr int kApplyButton = 0x3021;
// The page window's class: the suite's forms library registers it.
constexpr wchar_t kPageClass[] = L"VtFormsPage";

[[noreturn]] void Fail(const char* step, HRESULT hr) {
  std::fprintf(stderr, "page_client: %s failed (0x%08lX)\n", step, static_cast<unsigned long>(hr));
  std::exit(1);
}

void Check(HRESULT hr, const char* step) {
  if (FAILED(hr)) Fail(step, hr);
}

// An object of one interface that lives on main's stack: no counting.
template <class Interface, const IID& kIid>
class StackObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == kIid) {
      *object = static_cast<Interface*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

// Every edit the page sent through the plug-in, as lines.
class EditLog final : public StackObject<ParamEditNotify, kIidParamEditNotify> {
 public:
  EditLog() { InitializeCriticalSection(&lock_); }
  ~EditLog() { DeleteCriticalSection(&lock_); }

  HRESULT STDMETHODCALLTYPE BeginEdit(const DWORD* indices, DWORD count) override {
    for (DWORD i = 0; i < count; ++i) Add("begin " + std::to_string(indices[i]));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ValuesChanged(const DWORD* indices, DWORD count, const float* values) override {
    for (DWORD i = 0; i < count; ++i) {
      char line[64];
      std::snprintf(line, sizeof line, "change %lu %.9g", static_cast<unsigned long>(indices[i]), values[i]);
      Add(line);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EndEdit(const DWORD* indices, DWORD count) override {
    for (DWORD i = 0; i < count; ++i) Add("end " + std::to_string(indices[i]));
    return S_OK;
  }

  std::vector<std::string> Lines() {
    EnterCriticalSection(&lock_);
    std::vector<std::string> lines = lines_;
    LeaveCriticalSection(&lock_);
    return lines;
  }

 private:
  void Add(const std::string& line) {
    EnterCriticalSection(&lock_);
    lines_.push_back(line);
    LeaveCriticalSection(&lock_);
  }

  CRITICAL_SECTION lock_;
  std::vector<std::string> lines_;
};

struct Watch {
  DWORD frameThread;
  std::wstring status;
  volatile LONG stop = 0;
};

BOOL CALLBACK FindVisible(HWND window, LPARAM found) {
  if (!IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

BOOL CALLBACK FindPage(HWND window, LPARAM found) {
  wchar_t name[64] = L"";
  GetClassNameW(window, name, 64);
  if (std::wcscmp(name, kPageClass) != 0 || !IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

// The page's place and a state line, written whole (a reader never sees half a file).
void WriteStatus(const std::wstring& status, HWND frame, const char* state, int on) {
  HWND page = nullptr;
  EnumChildWindows(frame, &FindPage, reinterpret_cast<LPARAM>(&page));
  if (!page) return;
  RECT place;
  GetWindowRect(page, &place);
  char text[160];
  std::snprintf(text, sizeof text, "page %ld %ld %ld %ld\n%s %d\n", place.left, place.top, place.right - place.left,
                place.bottom - place.top, state, on);
  const std::wstring scratch = status + L".new";
  if (FILE* file = _wfopen(scratch.c_str(), L"wb")) {
    std::fputs(text, file);
    std::fclose(file);
    MoveFileExW(scratch.c_str(), status.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
}

bool CloseRequested(const std::wstring& status) {
  return GetFileAttributesW((status + L".close").c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The system's frame runs its own loop on the main thread: watched from here until told to
// stop, and closed on request as its Cancel button closes it.
DWORD WINAPI Watcher(void* argument) {
  Watch& watch = *static_cast<Watch*>(argument);
  while (!watch.stop) {
    HWND frame = nullptr;
    EnumThreadWindows(watch.frameThread, &FindVisible, reinterpret_cast<LPARAM>(&frame));
    if (frame) {
      HWND apply = GetDlgItem(frame, kApplyButton);
      WriteStatus(watch.status, frame, "apply", apply && IsWindowEnabled(apply) ? 1 : 0);
      if (CloseRequested(watch.status)) PostMessageW(frame, WM_COMMAND, IDCANCEL, 0);
    }
    Sleep(50);
  }
  return 0;
}

void ShowInSystemFrame(IUnknown* plugin, const CAUUID& pages, const std::wstring& status) {
  Watch watch{GetCurrentThreadId(), status};
  HANDLE watcher = CreateThread(nullptr, 0, &Watcher, &watch, 0, nullptr);
  if (!watcher) Fail("CreateThread", HRESULT_FROM_WIN32(GetLastError()));
  const HRESULT shown =
      OleCreatePropertyFrame(nullptr, 40, 40, L"Plug-in", 1, &plugin, pages.cElems, pages.pElems, 0, 0, nullptr);
  InterlockedExchange(&watch.stop, 1);
  WaitForSingleObject(watcher, INFINITE);
  CloseHandle(watcher);
  Check(shown, "OleCreatePropertyFrame");
}

// The own frame's page site: what the page said of its status.
class Site final : public StackObject<IPropertyPageSite, IID_IPropertyPageSite> {
 public:
  HRESULT STDMETHODCALLTYPE OnStatusChange(DWORD flags) override {
    if (flags & PROPPAGESTATUS_DIRTY) dirty = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetLocaleID(LCID* locale) override {
    if (!locale) return E_POINTER;
    *locale = GetUserDefaultLCID();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPageContainer(IUnknown** container) override {
    if (container) *container = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*) override { return S_FALSE; }

  bool dirty = false;
};

constexpr UINT_PTR kStatusTimer = 1;
constexpr int kMargin = 10;

struct OwnFrame {
  IPropertyPage* page;
  Site* site;
  const std::wstring* status;
};

LRESULT CALLBACK OwnFrameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* frame = reinterpret_cast<OwnFrame*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_TIMER && frame) {
    const bool dirty = frame->site->dirty && frame->page->IsPageDirty() == S_OK;
    WriteStatus(*frame->status, window, "dirty", dirty ? 1 : 0);
    if (CloseRequested(*frame->status)) DestroyWindow(window);
    return 0;
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// The page in a window of the client's own, through the page's interface as a frame uses
// it: site, objects, size, Activate, Show; a message loop that offers the page its keys
// first; Deactivate when the window closes.
void ShowInOwnFrame(IUnknown* plugin, const CAUUID& pages, const std::wstring& status) {
  IPropertyPage* page = nullptr;
  Check(CoCreateInstance(pages.pElems[0], nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                         reinterpret_cast<void**>(&page)),
        "creating the page");
  Site site;
  Check(page->SetPageSite(&site), "SetPageSite");
  Check(page->SetObjects(1, &plugin), "SetObjects");
  PROPPAGEINFO info{};
  info.cb = sizeof info;
  Check(page->GetPageInfo(&info), "GetPageInfo");
  CoTaskMemFree(info.pszTitle);
  CoTaskMemFree(info.pszDocString);
  CoTaskMemFree(info.pszHelpFile);

  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = &OwnFrameProcedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = L"PageClientFrame";
  if (!RegisterClassW(&windowClass)) Fail("RegisterClass", HRESULT_FROM_WIN32(GetLastError()));
  RECT outer{0, 0, info.size.cx + 2 * kMargin, info.size.cy + 2 * kMargin};
  AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
  HWND window = CreateWindowW(L"PageClientFrame", L"Page client", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40, 40,
                              outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  if (!window) Fail("CreateWindow", HRESULT_FROM_WIN32(GetLastError()));
  OwnFrame frame{page, &site, &status};
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&frame));
  const RECT place{kMargin, kMargin, kMargin + info.size.cx, kMargin + info.size.cy};
  Check(page->Activate(window, &place, FALSE), "Activate");
  Check(page->Show(SW_SHOW), "Show");
  ShowWindow(window, SW_SHOW);
  SetTimer(window, kStatusTimer, 50, nullptr);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    const bool key = message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST;
    if (key && page->TranslateAccelerator(&message) == S_OK) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  Check(page->Deactivate(), "Deactivate");
  page->SetObjects(0, nullptr);
  page->SetPageSite(nullptr);
  page->Release();
}

std::wstring Wide(const char* text) {
  std::wstring wide;
  for (; *text; ++text) wide += static_cast<wchar_t>(static_cast<unsigned char>(*text));
  return wide;
}

}  // namespace

int main(int argc, char** argv) {
  const bool ownFrame = argc > 1 && std::strcmp(argv[1], "--own-frame") == 0;
  if (ownFrame) --argc, ++argv;
  if (argc < 3) {
    std::fprintf(stderr, "usage: page_client [--own-frame] CLSID STATUS.txt [INDEX=VALUE...]\n");
    return 2;
  }
  Check(OleInitialize(nullptr), "OleInitialize");
  CLSID clsid;
  Check(CLSIDFromString(Wide(argv[1]).c_str(), &clsid), "CLSIDFromString");
  IUnknown* plugin = nullptr;
  Check(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&plugin)),
        "creating the plug-in");
  StandardMediaParams* params = nullptr;
  Check(plugin->QueryInterface(kIidMediaParams, reinterpret_cast<void**>(&params)), "IMediaParams");
  for (int i = 3; i < argc; ++i) {
    unsigned long index = 0;
    float value = 0;
    if (std::sscanf(argv[i], "%lu=%f", &index, &value) != 2) Fail("reading a setting", E_INVALIDARG);
    Check(params->SetParam(index, value), "SetParam");
  }
  EditLog edits;
  ParamEditNotifyHost* editHost = nullptr;
  Check(plugin->QueryInterface(kIidParamEditNotifyHost, reinterpret_cast<void**>(&editHost)), "the edit sink host");
  Check(editHost->SetEditNotify(&edits), "SetEditNotify");

  ISpecifyPropertyPages* specify = nullptr;
  Check(plugin->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify)),
        "ISpecifyPropertyPages");
  CAUUID pages{0, nullptr};
  Check(specify->GetPages(&pages), "GetPages");
  if (pages.cElems == 0) Fail("GetPages (no page)", E_FAIL);

  if (ownFrame) {
    ShowInOwnFrame(plugin, pages, Wide(argv[2]));
  } else {
    ShowInSystemFrame(plugin, pages, Wide(argv[2]));
  }
  CoTaskMemFree(pages.pElems);

  for (DWORD index = 0;; ++index) {
    float value = 0;
    if (FAILED(params->GetParam(index, &value))) break;
    std::printf("param %lu %.9g\n", static_cast<unsigned long>(index), value);
  }
  for (const std::string& line : edits.Lines()) std::printf("%s\n", line.c_str());
  editHost->SetEditNotify(nullptr);
  editHost->Release();
  specify->Release();
  params->Release();
  plugin->Release();
  OleUninitialize();
  return 0;
}
