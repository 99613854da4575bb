// VtChopper: the class table of the gapper and the library's four exports.
#include "framework/com_server.h"
#include "gapper/effect.h"
#include "gapper/page.h"
#include "gapper/params.h"

namespace {
const ClassTable kClasses{gapper::kClass, &CreateEffectObject<Gapper>, VANTREL_PAGE(&CreateGapperPage)};
}  // namespace

VANTREL_LIBRARY_EXPORTS(kClasses)
