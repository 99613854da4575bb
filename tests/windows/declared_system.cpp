// The toolchain's declarations' facts (its own COM, DirectShow, media-parameter and wave
// format headers); see declared.h.
#include <windows.h>
#include <dshow.h>
#include <medparam.h>
#include <mmreg.h>
#include <ks.h>
#include <ksmedia.h>
#include <ocidl.h>

#include <cstddef>

#include "tests/windows/declared.h"

#include "tests/windows/declared_convention.inc"

// The check can fail: a plain member function is not in the convention where there are two.
#if defined(__i386__)
struct PlainClass {
  void Method();
};
static_assert(!InInterfaceConvention(&PlainClass::Method));
#endif

std::vector<Declared> SystemDeclarations() {
  using QueryInterfaceMethod = HRESULT (STDMETHODCALLTYPE IUnknown::*)(REFIID, void**);
  return {
      {"IUnknown::QueryInterface", SlotOf(static_cast<QueryInterfaceMethod>(&IUnknown::QueryInterface))},
#define METHOD(interface, method) {#interface "::" #method, SlotOf(&interface::method)},
#define IDENTIFIER(name) {#name, GuidText(name)},
#define IDENTIFIER_AS(ours, theirs) {#theirs, GuidText(theirs)},
#define VALUE(name) {#name, std::to_string(name)},
#define RECORD(ours, theirs) {#theirs, "size " + std::to_string(sizeof(theirs))},
#define FIELD(ours, ourField, theirs, theirField) \
  {#theirs "." #theirField, "offset " + std::to_string(offsetof(theirs, theirField))},
#include "tests/windows/declared_names.inc"
  };
}
