// The Windows page view: the dialog in a child window of the host's property frame, drawn
// through GDI into a back buffer and copied to the window, its timers the window's timer,
// its input the window's messages.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "forms/gdi_canvas.h"
#include "forms/page_view.h"
#include "platform/win32/text_utf16.h"

namespace forms {
namespace {

// The class name is registered while at least one page window exists.
constexpr wchar_t kWindowClass[] = L"VtFormsPage";
// All of the dialog's timers share this one window timer; Settle re-arms it for whichever is due
// first.
constexpr UINT_PTR kDialogTimer = 1;

// The module the window procedure lives in: this library.
HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  // FROM_ADDRESS finds the module holding ThisModule itself. UNCHANGED_REFCOUNT takes no
  // reference, so there is nothing to release.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

// The window class lives while a page window does: a class a library leaves registered
// would outlive the library's code when the host unloads it.
int liveWindows = 0;

// Keys the dialog has no code for map to 0, which WM_KEYDOWN then skips.
int KeyOf(WPARAM virtualKey) {
  switch (virtualKey) {
    case VK_TAB: return kKeyTab;
    case VK_RETURN: return kKeyReturn;
    case VK_ESCAPE: return kKeyEscape;
    case VK_HOME: return kKeyHome;
    case VK_END: return kKeyEnd;
    case VK_LEFT: return kKeyLeft;
    case VK_UP: return kKeyUp;
    case VK_RIGHT: return kKeyRight;
    case VK_DOWN: return kKeyDown;
    case VK_PRIOR: return kKeyPageUp;
    case VK_NEXT: return kKeyPageDown;
    case VK_BACK: return kKeyBackspace;
    case VK_DELETE: return kKeyDelete;
    case VK_SPACE: return kKeySpace;
    default: return 0;
  }
}

unsigned KeyModifiers() {
  unsigned modifiers = 0;
  // GetKeyState is negative while the key is down.
  if (GetKeyState(VK_SHIFT) < 0) modifiers |= kShift;
  if (GetKeyState(VK_CONTROL) < 0) modifiers |= kControl;
  return modifiers;
}

// One UTF-16 unit of a typed character as UTF-8; a surrogate pair's first half is held
// until its second arrives.
std::string Utf8Of(wchar_t unit, wchar_t& pendingHigh) {
  // A high surrogate (D800–DBFF) yields no text yet; it waits in pendingHigh for the next unit.
  if (unit >= 0xD800 && unit < 0xDC00) {
    pendingHigh = unit;
    return {};
  }
  const wchar_t pair[2] = {pendingHigh, unit};
  // Any unit after a high surrogate clears it, so a high half not followed by a low one is
  // dropped.
  pendingHigh = 0;
  // A low surrogate gives its pair's character only when a high half was waiting; a stray one
  // gives nothing.
  if (unit >= 0xDC00 && unit < 0xE000) return pair[0] ? Utf8FromUtf16(pair, 2) : std::string();
  // Control characters and DEL are dropped, e.g. backspace (0x08) and return (0x0D), which reach
  // the dialog as keys from WM_KEYDOWN.
  if (unit < 0x20 || unit == 0x7f) return {};  // a control key, not text
  return Utf8FromUtf16(&unit, 1);
}

class Win32PageView final : public PageView {
 public:
  Win32PageView(Dialog& dialog, double scale) : dialog_(dialog), scale_(scale) {}
  ~Win32PageView() override;

  bool Create(HWND parent, const RECT* rect);
  void Show(std::uint32_t command) override { ShowWindow(window_, static_cast<int>(command)); }
  void Move(const void* rect) override;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Paint();
  // After anything that may have changed the dialog: its timers rescheduled, and the
  // window invalidated if a control wants drawing.
  void Settle();
  // The cast to short keeps coordinates negative when the captured mouse is left of or above the
  // window; dividing by the scale gives dialog units.
  double X(LPARAM lParam) const { return static_cast<short>(LOWORD(lParam)) / scale_; }
  double Y(LPARAM lParam) const { return static_cast<short>(HIWORD(lParam)) / scale_; }

  Dialog& dialog_;
  const double scale_;
  HWND window_ = nullptr;
  HDC backDc_ = nullptr;  // the back buffer, as large as the window's client area
  HBITMAP backBitmap_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
  SIZE backSize_{0, 0};
  // False makes the next paint draw the whole dialog into the back buffer, not only what changed.
  bool backDrawn_ = false;
  // Wheel delta not yet worth a whole step, kept for the next message.
  int wheelRemainder_ = 0;
  wchar_t pendingHigh_ = 0;
};

bool Win32PageView::Create(HWND parent, const RECT* rect) {
  const HINSTANCE module = ThisModule();
  // Only the first live window registers the class; a class still registered from before is
  // accepted.
  if (liveWindows == 0) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = &Procedure;
    windowClass.hInstance = module;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = kWindowClass;
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  }
  // The 1e-9 keeps an exact product from rounding up by a float error: 400 × 1.25 gives 500, not
  // 501.
  const int width = static_cast<int>(std::ceil(dialog_.Width() * scale_ - 1e-9));
  const int height = static_cast<int>(std::ceil(dialog_.Height() * scale_ - 1e-9));
  const int x = rect ? rect->left : 0, y = rect ? rect->top : 0;
  // The count rises before creation, so the failure path below can lower it and unregister the
  // class when this was the only window.
  ++liveWindows;
  window_ = CreateWindowExW(WS_EX_CONTROLPARENT, kWindowClass, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP, x, y,
                            width, height, parent, nullptr, module, this);
  if (!window_) {
    if (--liveWindows == 0) UnregisterClassW(kWindowClass, module);
    return false;
  }
  // Once the window exists, timers the dialog already has are scheduled and a first paint is asked
  // for.
  Settle();
  return true;
}

Win32PageView::~Win32PageView() {
  if (window_) {
    // The window goes before the class is unregistered, and the bitmap that came with the back
    // buffer's DC is put back before that DC is deleted.
    DestroyWindow(window_);
    if (--liveWindows == 0) UnregisterClassW(kWindowClass, ThisModule());
  }
  if (backDc_) {
    SelectObject(backDc_, oldBitmap_);
    DeleteObject(backBitmap_);
    DeleteDC(backDc_);
  }
}

// The page keeps its dialog's size at the top-left of the host's rectangle.
void Win32PageView::Move(const void* rect) {
  const auto* place = static_cast<const RECT*>(rect);
  // Only the position changes: the page keeps its dialog's size whatever the host's rectangle is.
  SetWindowPos(window_, nullptr, place->left, place->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK Win32PageView::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    // CreateWindowExW's last argument is the view; WM_NCCREATE carries it, and it is kept in the
    // window's user data. Messages before it go to DefWindowProcW, since there is no view yet.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  auto* view = reinterpret_cast<Win32PageView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!view || message == WM_NCDESTROY) {
    // Clearing the pointer at WM_NCDESTROY keeps any later message from reaching the view.
    if (message == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return DefWindowProcW(window, message, wParam, lParam);
  }
  // CreateWindowExW has not yet returned window_, but the view's handlers need it.
  if (!view->window_) view->window_ = window;  // messages sent while the window is being made
  return view->Handle(message, wParam, lParam);
}

LRESULT Win32PageView::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      // Claiming the erase keeps the window from being painted over before the back buffer is
      // copied in.
      return 1;  // the back buffer covers every pixel
    case WM_PAINT:
      Paint();
      return 0;
    case WM_TIMER:
      // Timers other than the dialog's fall through to DefWindowProcW.
      if (wParam != kDialogTimer) break;
      dialog_.RunDueTimers(Dialog::Clock::now());
      Settle();
      return 0;
    case WM_GETDLGCODE:
      // Asks the host's dialog navigation to pass arrow keys and characters to this window instead
      // of using them itself.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetFocus(window_);
      // Focus goes to the page on a click. Capture keeps moves and the release coming while the
      // button is held outside the window.
      SetCapture(window_);
      // Only the left-button, shift and control flags pass on; a double click counts as one more
      // press.
      dialog_.MouseDown(X(lParam), Y(lParam), static_cast<unsigned>(wParam & (MK_LBUTTON | MK_SHIFT | MK_CONTROL)));
      Settle();
      return 0;
    case WM_MOUSEMOVE:
      dialog_.MouseMove(X(lParam), Y(lParam), static_cast<unsigned>(wParam & (MK_LBUTTON | MK_SHIFT | MK_CONTROL)));
      Settle();
      return 0;
    case WM_LBUTTONUP:
      // The left-button flag is left out, since the button is already up.
      dialog_.MouseUp(X(lParam), Y(lParam), static_cast<unsigned>(wParam & (MK_SHIFT | MK_CONTROL)));
      if (GetCapture() == window_) ReleaseCapture();
      Settle();
      return 0;
    case WM_MOUSEWHEEL: {
      // Wheel messages carry screen coordinates, so they are converted to the client area first.
      POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      ScreenToClient(window_, &at);
      wheelRemainder_ += GET_WHEEL_DELTA_WPARAM(wParam);
      // Division truncates toward zero, so partial deltas of either sign carry over: two deltas of
      // 60 give 0 steps, then 1 step with 0 left; −120 gives −1.
      const int steps = wheelRemainder_ / WHEEL_DELTA;
      wheelRemainder_ -= steps * WHEEL_DELTA;
      if (steps != 0) dialog_.Wheel(at.x / scale_, at.y / scale_, steps);
      Settle();
      return 0;
    }
    case WM_KEYDOWN:
      if (const int key = KeyOf(wParam)) dialog_.KeyDown(key, KeyModifiers());
      Settle();
      return 0;
    case WM_CHAR:
      // Characters typed while Control is held are not text for the dialog.
      if (GetKeyState(VK_CONTROL) >= 0) {
        const std::string text = Utf8Of(static_cast<wchar_t>(wParam), pendingHigh_);
        // Space is skipped here because WM_KEYDOWN already gave the dialog kKeySpace.
        if (!text.empty() && text != " ") dialog_.TextInput(text);  // space came as a key
      }
      Settle();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

void Win32PageView::Paint() {
  PAINTSTRUCT paint;
  HDC screen = BeginPaint(window_, &paint);
  RECT client;
  GetClientRect(window_, &client);
  const SIZE size{client.right - client.left, client.bottom - client.top};
  // A new window size, or no buffer yet, rebuilds the buffer at least 1 × 1 and forces a full
  // redraw.
  if (!backDc_ || size.cx != backSize_.cx || size.cy != backSize_.cy) {
    if (backDc_) {
      SelectObject(backDc_, oldBitmap_);
      DeleteObject(backBitmap_);
      DeleteDC(backDc_);
    }
    backDc_ = CreateCompatibleDC(screen);
    backBitmap_ = CreateCompatibleBitmap(screen, std::max<LONG>(size.cx, 1), std::max<LONG>(size.cy, 1));
    oldBitmap_ = SelectObject(backDc_, backBitmap_);
    backSize_ = size;
    backDrawn_ = false;
  }
  {
    GdiCanvas canvas(backDc_);
    if (!backDrawn_) {
      dialog_.Paint(canvas, scale_);
      backDrawn_ = true;
    } else {
      // Otherwise only changed controls are drawn, over the previous frame the buffer still holds.
      dialog_.PaintChanged(canvas, scale_);
    }
  }
  // Only the invalid part of the window is copied from the buffer.
  BitBlt(screen, paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right - paint.rcPaint.left,
         paint.rcPaint.bottom - paint.rcPaint.top, backDc_, paint.rcPaint.left, paint.rcPaint.top, SRCCOPY);
  EndPaint(window_, &paint);
}

void Win32PageView::Settle() {
  if (!window_) return;
  if (const auto due = dialog_.NextTimerDue()) {
    // The wait is rounded up to whole milliseconds. An overdue timer gives a negative wait, which
    // the clamp raises to USER_TIMER_MINIMUM; waits over a minute re-check after 60 s.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - Dialog::Clock::now()).count();
    SetTimer(window_, kDialogTimer, static_cast<UINT>(std::clamp<long long>(wait, USER_TIMER_MINIMUM, 60000)),
             nullptr);
  } else {
    KillTimer(window_, kDialogTimer);
  }
  // FALSE asks for no erase; the back buffer covers the window.
  if (dialog_.NeedsPaint()) InvalidateRect(window_, nullptr, FALSE);
}

// The system's DPI against 96, rounded to a quarter as the Linux pages round theirs.
double SystemDpiScale() {
  HDC screen = GetDC(nullptr);
  // Without a screen DC, 96 dpi is used.
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return ScaleForDpi(dpi);
}

}  // namespace

std::unique_ptr<PageView> PageView::Open(Dialog& dialog, void* parent, const void* rect) {
  // Without a parent window there is no page view; when creation fails, the view is destroyed and
  // null returned.
  if (!parent) return nullptr;
  auto view = std::make_unique<Win32PageView>(dialog, SystemDpiScale());
  if (!view->Create(static_cast<HWND>(parent), static_cast<const RECT*>(rect))) return nullptr;
  return view;
}

// The same scale PageView::Open gives a new view.
double PageView::SystemScale() { return SystemDpiScale(); }

}  // namespace forms
