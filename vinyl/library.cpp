// VtCrackle: the class table of the vinyl stylus model and the library's four exports.
#include "framework/com_server.h"
#include "vinyl/effect.h"
#include "vinyl/page.h"
#include "vinyl/params.h"

namespace {
const ClassTable kClasses{vinyl::kClass, &CreateEffectObject<VinylStylus>, VANTREL_PAGE(&CreateVinylPage)};
}  // namespace

VANTREL_LIBRARY_EXPORTS(kClasses)
