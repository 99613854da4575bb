// VtTestInstrument: the test instrument as a plug-in library, for end-to-end tests.
#include "framework/com_server.h"
#include "framework/placeholder_page.h"
#include "tests/support/test_instrument.h"

namespace {
const ClassTable kClasses{TestInstrument::kClass, &CreateEffectObject<TestInstrument>, &CreatePlaceholderPage};
}  // namespace

VANTREL_LIBRARY_EXPORTS(kClasses)
