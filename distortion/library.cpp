// VtDrive: the class table of the distortion and the library's four exports.
#include "distortion/effect.h"
#include "distortion/page.h"
#include "distortion/params.h"
#include "framework/com_server.h"

namespace {
const ClassTable kClasses{distortion::kClass, &CreateEffectObject<Distortion>, VANTREL_PAGE(&CreateDistortionPage)};
}  // namespace

VANTREL_LIBRARY_EXPORTS(kClasses)
