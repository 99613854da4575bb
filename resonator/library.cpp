// VtRinger: the class table of the resonator and the library's four exports.
#include "framework/com_server.h"
#include "resonator/effect.h"
#include "resonator/page.h"
#include "resonator/params.h"

namespace {
const ClassTable kClasses{resonator::kClass, &CreateEffectObject<Resonator>, VANTREL_PAGE(&CreateResonatorPage)};
}  // namespace

VANTREL_LIBRARY_EXPORTS(kClasses)
