// A dialog realised from its template: owns its controls, routes mouse and keyboard input
// to them, keeps focus and timers, and passes the controls' notifications to its handler
// (the page). Backends (offscreen.h, window.h) feed it input and draw it; tests feed it
// input directly, so every page's behaviour runs without a display.
//
// page thread: a dialog and its controls belong to the one thread that drives them.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "forms/controls.h"
#include "forms/dialog_template.h"

namespace forms {

// Notification codes of commands (check boxes, buttons, lists, edit boxes).
enum CommandCode : int {
  kClicked = 0,           // a check box, radio indicator or push button was clicked
  kSelectionChanged = 1,  // a drop-down list's entry was chosen
  kChanged = 0x300,       // an edit box's text changed
};

// Scroll notification codes of sliders, as a trackbar reports them.
enum ScrollCode : int {
  kLineUp = 0,
  kLineDown = 1,
  kPageUp = 2,
  kPageDown = 3,
  kThumbPosition = 4,
  kThumbTrack = 5,
  kTop = 6,
  kBottom = 7,
  kEndScroll = 8,
};

// Keys the controls know (X11 keysyms share these values).
enum Key : int {
  kKeyTab = 0xff09,
  kKeyReturn = 0xff0d,
  kKeyEscape = 0xff1b,
  kKeyHome = 0xff50,
  kKeyLeft = 0xff51,
  kKeyUp = 0xff52,
  kKeyRight = 0xff53,
  kKeyDown = 0xff54,
  kKeyPageUp = 0xff55,
  kKeyPageDown = 0xff56,
  kKeyEnd = 0xff57,
  kKeyBackspace = 0xff08,
  kKeyDelete = 0xffff,
  kKeySpace = 0x20,
};
enum Modifier : unsigned { kShift = 1u << 0, kControl = 1u << 2 };
// Mouse message flags: which buttons and modifiers were down.
enum MouseFlag : unsigned { kLeftButtonFlag = 0x1, kShiftFlag = 0x4, kControlFlag = 0x8 };

class Dialog;

// The page's side of its dialog; each call comes on the dialog's thread.
class DialogHandler {
 public:
  virtual void OnInitDialog(Dialog& dialog) = 0;
  virtual void OnCommand(Dialog& dialog, int controlId, int code) { (void)dialog, (void)controlId, (void)code; }
  // A slider's position notification (vertical or horizontal).
  virtual void OnScroll(Dialog& dialog, int controlId, int code, int position, bool vertical) {
    (void)dialog, (void)controlId, (void)code, (void)position, (void)vertical;
  }
  virtual void OnTimer(Dialog& dialog, int timerId) { (void)dialog, (void)timerId; }
  // Adjusts the dialog's default colours of a control.
  virtual void OnControlColour(Dialog& dialog, const Control& control, ControlColours& colours) {
    (void)dialog, (void)control, (void)colours;
  }
  virtual void OnDestroy(Dialog& dialog) { (void)dialog; }

 protected:
  ~DialogHandler() = default;
};

class FORMS_API Dialog {
 public:
  using Clock = std::chrono::steady_clock;

  // Realises every control of `dialogTemplate`, then calls OnInitDialog. The template and
  // the handler outlive the dialog.
  static std::unique_ptr<Dialog> Create(const DialogTemplate& dialogTemplate, DialogHandler& handler);
  ~Dialog();  // calls OnDestroy, then drops the timers
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Size in pixels at scale 1.
  double Width() const;
  double Height() const;

  // The first control with `id` (nullptr when none or of another type).
  Control* Find(int id) const;
  template <class T>
  T* Get(int id) const {
    return dynamic_cast<T*>(Find(id));
  }
  const std::vector<std::unique_ptr<Control>>& Controls() const { return controls_; }

  // Timers: a timer fires every `period` once the dialog's owner runs them.
  void SetTimer(int timerId, std::chrono::milliseconds period);
  void KillTimer(int timerId);
  bool HasTimer(int timerId) const;
  // The earliest time a timer is due, if any runs.
  std::optional<Clock::time_point> NextTimerDue() const;
  // Fires each timer that is due at `now` (once each), and reschedules it.
  void RunDueTimers(Clock::time_point now);
  // Fires one timer now, as a tick would (tests and the offscreen backend).
  void FireTimer(int timerId);

  // Input in pixels at scale 1 (backends divide by their scale).
  void MouseDown(double x, double y, unsigned flags = kLeftButtonFlag);
  void MouseMove(double x, double y, unsigned flags = kLeftButtonFlag);
  void MouseUp(double x, double y, unsigned flags = 0);
  void Wheel(double x, double y, int steps);  // steps > 0: away from the user (up)
  void KeyDown(int key, unsigned modifiers = 0);
  void TextInput(const std::string& utf8);

  Control* Focus() const { return focus_; }
  void SetFocus(Control* control);

  // The colours a control is drawn with: the dialog's defaults, then the handler's answer.
  ControlColours ColoursOf(const Control& control);

  // Drawing. Paint draws everything; PaintChanged only the controls that changed since
  // the last paint (and returns whether it drew anything).
  void Paint(Canvas& canvas, double scale);
  bool PaintChanged(Canvas& canvas, double scale);
  bool NeedsPaint() const;
  // Marks an area for the next PaintChanged that no control's rect covers (an open list).
  void InvalidateArea(const PixelRect& area);

  // Notifications from the controls to the handler.
  void NotifyCommand(int controlId, int code);
  void NotifyScroll(const Control& slider, int code, int position);

  // The handler asks the dialog's frame to mark the page modified, and a frame listens.
  DialogHandler& Handler() const { return handler_; }

 private:
  Dialog(const DialogTemplate& dialogTemplate, DialogHandler& handler);
  Control* ControlAt(double x, double y) const;
  void MoveFocus(bool backwards);
  friend class Control;
  friend class DropDownList;
  // A control became disabled or hidden: it loses focus, capture and its open list.
  void ControlUnavailable(Control& control);
  // Draws the face and every control meeting `areas` (all of them when null).
  void PaintControls(Canvas& canvas, const std::vector<PixelRect>* areas);

  const DialogTemplate& template_;
  DialogHandler& handler_;
  std::vector<std::unique_ptr<Control>> controls_;
  Control* focus_ = nullptr;
  Control* captured_ = nullptr;  // the control a button press went to, until release
  struct Timer {
    int id;
    Clock::duration period;
    Clock::time_point due;
  };
  std::vector<Timer> timers_;
  DropDownList* openList_ = nullptr;   // drawn over everything, gets clicks first
  std::vector<PixelRect> dirtyAreas_;  // besides the controls' own rects
};

}  // namespace forms
