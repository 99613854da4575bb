// VtEncoder: the class table of the mid/side encoder and the library's four exports.
#include "framework/com_server.h"
#include "framework/placeholder_page.h"
#include "midside/engine.h"
#include "midside/params.h"

namespace {
const ClassTable kClasses{midside::kEncoderClass, &CreateEffectObject<MidSideEncoder>, &CreatePlaceholderPage};
}  // namespace

VANTREL_LIBRARY_EXPORTS(kClasses)
