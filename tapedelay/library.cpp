// VtEcho: the class table of the tape delay and the library's four exports.
#include "framework/com_server.h"
#include "tapedelay/effect.h"
#include "tapedelay/page.h"
#include "tapedelay/params.h"

namespace {
const ClassTable kClasses{tapedelay::kClass, &CreateEffectObject<TapeDelay>, VANTREL_PAGE(&CreateTapeDelayPage)};
}  // namespace

VANTREL_LIBRARY_EXPORTS(kClasses)
