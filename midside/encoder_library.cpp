// VtEncoder: the class table of the mid/side encoder and the library's four exports.
#include "framework/com_server.h"
#include "midside/effect.h"
#include "midside/page.h"
#include "midside/params.h"

namespace {
const ClassTable kClasses{midside::kEncoderClass, &CreateEffectObject<MidSideEncoder>, VANTREL_PAGE(&CreateEncoderPage)};
}  // namespace

VANTREL_LIBRARY_EXPORTS(kClasses)
