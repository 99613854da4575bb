// VtCrusher: the class table of the lo-fi resampler and the library's four exports.
#include "framework/com_server.h"
#include "framework/placeholder_page.h"
#include "resampler/engine.h"
#include "resampler/params.h"

namespace {
const ClassTable kClasses{resampler::kClass, &CreateEffectObject<Resampler>, &CreatePlaceholderPage};
}  // namespace

VANTREL_LIBRARY_EXPORTS(kClasses)
