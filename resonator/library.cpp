// VtRinger: the class table of the resonator and the library's four exports.
#include "framework/com_server.h"
#include "framework/placeholder_page.h"
#include "resonator/engine.h"
#include "resonator/params.h"

namespace {
const ClassTable kClasses{resonator::kClass, &CreateEffectObject<Resonator>, &CreatePlaceholderPage};
}  // namespace

VANTREL_LIBRARY_EXPORTS(kClasses)
