// A property page's dialog shown in the window its host hands the page: on Linux a
// forms::PageFrame the host draws, on Windows a child window of the host's property frame.
// The page object (framework/property_page_base.h) is the same code on both.
//
// page thread: a view belongs to the host's thread that activated the page.
#pragma once

#include <cstdint>
#include <memory>

#include "forms/dialog.h"

namespace forms {

class FORMS_API PageView {
 public:
  // Shows `dialog` in `parent` (the host's PageFrame, or its HWND) at `rect` (null, or the
  // host's RECT in its window). Null when the window cannot be made.
  static std::unique_ptr<PageView> Open(Dialog& dialog, void* parent, const void* rect);
  // The pixels of the page per pixel of its dialog where the host asks its size (the
  // system's DPI on Windows; 1 on Linux, whose hosts scale the frame themselves).
  static double SystemScale();

  virtual ~PageView() = default;
  // The platform's show command (SW_SHOW, SW_HIDE, ...), and a new place in the parent.
  virtual void Show(std::uint32_t command) = 0;
  virtual void Move(const void* rect) = 0;

 protected:
  PageView() = default;
};

}  // namespace forms
