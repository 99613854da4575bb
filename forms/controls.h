// The controls a dialog realises from its template. A control holds its state and draws
// itself; the dialog routes input to it and passes its notifications to the page. Rects
// are pixels at scale 1 (the dialog scales the drawing for HiDPI screens).
//
// page thread: every member is used on the dialog's window thread only.
#pragma once

#include <string>
#include <vector>

#include "forms/canvas.h"
#include "forms/colour.h"
#include "forms/dialog_template.h"
#include "forms/font_spec.h"

namespace forms {

class Dialog;

// What a control is drawn with, answered by the dialog's default and then by the page
// (the platform's control-colour request).
struct ControlColours {
  Colour background;              // the brush behind the control
  bool backgroundSet = false;     // false: the dialog's face shows through
  bool transparentText = false;   // static texts: no background of their own
  Colour text;
  FontSpec font;
};

class FORMS_API Control {
 public:
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  int Id() const { return id_; }
  ControlKind Kind() const { return kind_; }
  std::uint32_t Style() const { return style_; }
  const PixelRect& Rect() const { return rect_; }
  bool Contains(double x, double y) const;

  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);  // redraws only when the text changes
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  virtual bool TakesFocus() const;

  // The drawing that has not reached the screen yet.
  bool NeedsPaint() const { return needsPaint_; }
  void Invalidate();

 protected:
  Control(Dialog& dialog, const ControlTemplate& entry);
  Dialog& Owner() const { return dialog_; }
  bool Focused() const;
  // A control whose box differs from its template entry (a drop-down list's closed box).
  void SetRect(const PixelRect& rect);

 private:
  friend class Dialog;
  // Input, in pixels at scale 1. Returns true when the control used it.
  virtual bool MouseDown(double x, double y, unsigned flags);
  virtual void MouseMove(double x, double y, unsigned flags);
  virtual void MouseUp(double x, double y, unsigned flags);
  virtual bool Wheel(int steps);
  virtual bool KeyDown(int key, unsigned modifiers);
  virtual bool TextInput(const std::string& utf8);
  virtual void Paint(Canvas& canvas, const ControlColours& colours) = 0;
  // After SetText replaced the text (edit boxes keep their caret inside it).
  virtual void TextReplaced();

  Dialog& dialog_;
  const int id_;
  const ControlKind kind_;
  const std::uint32_t style_;
  PixelRect rect_;
  std::string text_;
  bool enabled_ = true;
  bool visible_ = true;
  bool needsPaint_ = true;
};

// A page's entry for the drag start and end of its sliders, called in that order with
// the slider's identifier and the mouse message's flags and point.
class SliderDragListener {
 public:
  virtual void OnDragStart(int controlId, unsigned flags, int x, int y) = 0;
  virtual void OnDragEnd(int controlId, unsigned flags, int x, int y) = 0;

 protected:
  ~SliderDragListener() = default;
};

// The trackbar and its custom drawing: a black channel with a 3-D border, the thumb kept
// inside the client rectangle across the slider's direction, and drag start and end told
// to its listener. Keyboard and wheel moves notify positions without a drag start or end.
// It notifies its dialog only when its position changes (one notification per change).
class FORMS_API ParamSlider final : public Control {
 public:
  ParamSlider(Dialog& dialog, const ControlTemplate& entry);

  void SetRange(int minimum, int maximum);  // position clamped into it
  int Minimum() const { return minimum_; }
  int Maximum() const { return maximum_; }
  void SetTickFrequency(int frequency);
  void SetPageSize(int size);  // Page Up/Down and channel clicks; default range / 5
  int PageSize() const { return pageSize_; }
  void SetPosition(int position);  // no notification; clamped to the range
  int Position() const { return position_; }
  bool Vertical() const;
  // Where the thumb is drawn (pixels at scale 1): the place a drag must start.
  PixelRect ThumbRect() const;

  Colour channelLight{0, 0, 0};
  Colour channelDark{32, 32, 32};
  SliderDragListener* listener = nullptr;
  bool dragging = false;

  bool TakesFocus() const override { return true; }

 private:
  bool MouseDown(double x, double y, unsigned flags) override;
  void MouseMove(double x, double y, unsigned flags) override;
  void MouseUp(double x, double y, unsigned flags) override;
  bool Wheel(int steps) override;
  bool KeyDown(int key, unsigned modifiers) override;
  void Paint(Canvas& canvas, const ControlColours& colours) override;
  void MoveTo(int position, int scrollCode);

  int minimum_ = 0, maximum_ = 100, tickFrequency_ = 1, pageSize_ = 20, position_ = 0;
  double grabOffset_ = 0;  // where in the thumb the drag took it
  bool thumbGrabbed_ = false;  // the press landed on the thumb: moves drag it
  bool pageSizeSet_ = false;   // else the page follows the range (a fifth of it)
};

// The coloured, rounded panel with a title tab.
class FORMS_API FramedGroup final : public Control {
 public:
  FramedGroup(Dialog& dialog, const ControlTemplate& entry);

  Colour fill{240, 240, 240};
  Colour textColour{0, 0, 0};
  Colour tabColour{240, 240, 240};
  std::string title;  // the template's text; the control's own text is emptied
  int radiusX = 6, radiusY = 6;
  FontSpec titleFont{"Verdana", -11, 400, false};

  bool TakesFocus() const override { return false; }

 private:
  void Paint(Canvas& canvas, const ControlColours& colours) override;
};

// Labels and value read-outs.
class FORMS_API StaticText final : public Control {
 public:
  StaticText(Dialog& dialog, const ControlTemplate& entry);
  bool TakesFocus() const override { return false; }

 private:
  void Paint(Canvas& canvas, const ControlColours& colours) override;
};

// Check boxes, push-like toggles and radio indicators: a click toggles (a radio indicator
// sets itself), then the dialog is told with kClicked. Space toggles a focused box.
class FORMS_API CheckBox final : public Control {
 public:
  CheckBox(Dialog& dialog, const ControlTemplate& entry);
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);  // no notification
  bool TakesFocus() const override;

 private:
  bool MouseDown(double x, double y, unsigned flags) override;
  void MouseUp(double x, double y, unsigned flags) override;
  bool KeyDown(int key, unsigned modifiers) override;
  void Paint(Canvas& canvas, const ControlColours& colours) override;
  void Click();

  bool checked_ = false;
  bool pressed_ = false;
};

class FORMS_API PushButton final : public Control {
 public:
  PushButton(Dialog& dialog, const ControlTemplate& entry);
  bool TakesFocus() const override { return true; }

 private:
  bool MouseDown(double x, double y, unsigned flags) override;
  void MouseUp(double x, double y, unsigned flags) override;
  bool KeyDown(int key, unsigned modifiers) override;
  void Paint(Canvas& canvas, const ControlColours& colours) override;

  bool pressed_ = false;
};

// A drop-down list: a closed box showing the selection, and a list that opens over the
// dialog. Choosing an entry (mouse, or arrows while focused) tells the dialog with
// kSelectionChanged. Its rect is the closed box; the template's height, which also
// covers the dropped list, is not the control's.
class FORMS_API DropDownList final : public Control {
 public:
  DropDownList(Dialog& dialog, const ControlTemplate& entry);
  int AddString(const std::string& text);  // the entry's index (sorted lists insert in order)
  void Clear();
  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& Item(int index) const { return items_[index]; }
  int Selection() const { return selection_; }  // -1: none
  void SetSelection(int index);  // no notification
  bool Open() const { return open_; }
  bool TakesFocus() const override { return true; }

 private:
  friend class Dialog;
  bool MouseDown(double x, double y, unsigned flags) override;
  bool KeyDown(int key, unsigned modifiers) override;
  bool Wheel(int steps) override;
  void Paint(Canvas& canvas, const ControlColours& colours) override;
  void PaintOpenList(Canvas& canvas, const ControlColours& colours);
  PixelRect OpenListRect() const;
  bool OpenListMouseDown(double x, double y);  // true: the click was on the open list
  void Choose(int index);
  void OpenList();
  void CloseList();  // without choosing
  void OpenListMouseMove(double x, double y);
  bool OpenListKeyDown(int key);
  void OpenListWheel(int steps);
  int VisibleRows() const;
  int RowAt(double x, double y) const;  // -1: not on an entry
  void ScrollTo(int index);             // keeps `index` among the visible rows
  void Step(int delta);                 // keyboard and wheel: moves the selection, notifies

  std::vector<std::string> items_;
  int selection_ = -1;
  bool open_ = false;
  int hot_ = -1;
  int firstVisible_ = 0;  // the open list's first row
  double listWidth_ = 0;  // the open list's width, measured when it opens
};

// A one-line edit box: typing, Backspace, Delete, Left, Right, Home, End; kDigitsOnly
// refuses anything but digits. Each change of the text tells the dialog with kChanged.
class FORMS_API EditBox final : public Control {
 public:
  EditBox(Dialog& dialog, const ControlTemplate& entry);
  bool TakesFocus() const override { return true; }
  // The caret (a byte offset into the text), kept after SetText where it still fits.
  std::size_t Caret() const { return caret_; }

 private:
  bool MouseDown(double x, double y, unsigned flags) override;
  bool KeyDown(int key, unsigned modifiers) override;
  bool TextInput(const std::string& utf8) override;
  void Paint(Canvas& canvas, const ControlColours& colours) override;
  void TextReplaced() override;
  void Edit(std::string text, std::size_t caret);  // a change by the user: notifies
  std::size_t CaretFromX(double x) const;

  std::size_t caret_ = 0;
};

}  // namespace forms
