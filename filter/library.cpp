// VtSweep: the class table of the resonant filter and the library's four exports.
#include "filter/effect.h"
#include "filter/page.h"
#include "filter/params.h"
#include "framework/com_server.h"

namespace {
const ClassTable kClasses{filter::kClass, &CreateEffectObject<ResonantFilter>, VANTREL_PAGE(&CreateFilterPage)};
}  // namespace

VANTREL_LIBRARY_EXPORTS(kClasses)
