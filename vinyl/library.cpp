// VtCrackle: the class table of the vinyl stylus model and the library's four exports.
#include "framework/com_server.h"
#include "framework/placeholder_page.h"
#include "vinyl/engine.h"
#include "vinyl/params.h"

namespace {
const ClassTable kClasses{vinyl::kClass, &CreateEffectObject<VinylStylus>, &CreatePlaceholderPage};
}  // namespace

VANTREL_LIBRARY_EXPORTS(kClasses)
