// Our declarations' facts; see declared.h.
#include <cstddef>

#include "framework/filter_registration.h"
#include "platform/filter_interfaces.h"
#include "platform/host_interfaces.h"
#include "platform/media_params.h"
#include "platform/media_sample.h"
#include "platform/media_type.h"
#include "platform/stream.h"
#include "platform/unknown.h"
#include "platform/wave_format.h"
#include "tests/windows/declared.h"

std::vector<Declared> OurDeclarations() {
  using QueryInterfaceMethod = HRESULT (STDMETHODCALLTYPE IUnknown::*)(REFIID, void**);
  return {
      {"IUnknown::QueryInterface", SlotOf(static_cast<QueryInterfaceMethod>(&IUnknown::QueryInterface))},
#define METHOD(interface, method) {#interface "::" #method, SlotOf(&interface::method)},
#define IDENTIFIER(name) {#name, GuidText(name)},
#define IDENTIFIER_AS(ours, theirs) {#theirs, GuidText(ours)},
#define VALUE(name) {#name, std::to_string(name)},
#define RECORD(ours, theirs) {#theirs, "size " + std::to_string(sizeof(ours))},
#define FIELD(ours, ourField, theirs, theirField) \
  {#theirs "." #theirField, "offset " + std::to_string(offsetof(ours, ourField))},
#include "tests/windows/declared_names.inc"
  };
}
