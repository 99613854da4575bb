// What a host hands a property page as its parent window: the page puts its dialog in the
// frame when activated and takes it out when deactivated; the host draws or shows what the
// frame holds.
#pragma once

#include "forms/dialog.h"

namespace forms {

class FORMS_API PageFrame {
 public:
  // page thread
  void Attach(Dialog* dialog) { dialog_ = dialog; }
  void Detach(Dialog* dialog) {
    if (dialog_ == dialog) dialog_ = nullptr;
  }
  Dialog* Shown() const { return dialog_; }

 private:
  Dialog* dialog_ = nullptr;
};

}  // namespace forms
