// Realises one template entry as the control class of its kind.
#pragma once

#include <memory>

#include "forms/controls.h"

namespace forms {

std::unique_ptr<Control> MakeControl(Dialog& dialog, const ControlTemplate& entry);

}  // namespace forms
