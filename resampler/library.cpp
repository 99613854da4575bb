// VtCrusher: the class table of the lo-fi resampler and the library's four exports.
#include "framework/com_server.h"
#include "resampler/effect.h"
#include "resampler/page.h"
#include "resampler/params.h"

namespace {
const ClassTable kClasses{resampler::kClass, &CreateEffectObject<Resampler>, VANTREL_PAGE(&CreateResamplerPage)};
}  // namespace

VANTREL_LIBRARY_EXPORTS(kClasses)
