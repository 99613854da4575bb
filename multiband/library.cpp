// VtBandDrive: the class table of the multiband distortion and the library's four exports.
#include "framework/com_server.h"
#include "multiband/effect.h"
#include "multiband/page.h"
#include "multiband/params.h"

namespace {
const ClassTable kClasses{multiband::kClass, &CreateEffectObject<MultibandDrive>, VANTREL_PAGE(&CreateMultibandPage)};
}  // namespace

VANTREL_LIBRARY_EXPORTS(kClasses)
