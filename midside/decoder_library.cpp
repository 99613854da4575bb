// VtDecoder: the class table of the mid/side decoder and the library's four exports.
#include "framework/com_server.h"
#include "midside/effect.h"
#include "midside/page.h"
#include "midside/params.h"

namespace {
const ClassTable kClasses{midside::kDecoderClass, &CreateEffectObject<MidSideDecoder>, VANTREL_PAGE(&CreateDecoderPage)};
}  // namespace

VANTREL_LIBRARY_EXPORTS(kClasses)
