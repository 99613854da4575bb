// Our declarations' facts; see declared.h.
#include <cstddef>

#include "framework/filter_registration.h"
#include "gapper/pattern_data.h"
#include "platform/filter_interfaces.h"
#include "platform/host_interfaces.h"
#include "platform/instrument_interfaces.h"
#include "platform/media_params.h"
#include "platform/media_sample.h"
#include "platform/media_type.h"
#include "platform/stream.h"
#include "platform/unknown.h"
#include "platform/wave_format.h"
#include "tests/windows/declared.h"

#include "tests/windows/declared_convention.inc"

// The interfaces the toolchain does not declare, which hosts call all the same.
#define OWN(interface, method)                              \
  static_assert(InInterfaceConvention(&interface::method), \
                #interface "::" #method " is not in the interface convention");
// Each OWN expands to a static_assert that fails the build with the method's name when the method
// is not in the interface convention. These interfaces have no counterpart in the toolchain's
// headers, so this check is not matched against SystemDeclarations. On 32-bit x86 it catches a
// method left thiscall instead of stdcall. On any other target InInterfaceConvention returns true
// for every method, so each assert passes.
OWN(IMediaParams, GetParam) OWN(IMediaParams, SetParam) OWN(IMediaParams, AddEnvelope)
OWN(IMediaParams, FlushEnvelope) OWN(IMediaParams, SetTimeFormat) OWN(IParamReadings, GetReading)
OWN(IParamReadings, GetUnit) OWN(IParamReadings, GetGovernor)
OWN(IUnpublishedParams, GetSlotInfo) OWN(IUnpublishedParams, GetSlotText)
OWN(ISampleSilence, IsSilent) OWN(ISampleSilence, SetSilent)
OWN(ITimedEventList, GetCount) OWN(ITimedEventList, GetItem)
OWN(ILiveMessageList, GetCount) OWN(ILiveMessageList, GetItem)
OWN(IInstrumentInput, Connect) OWN(IInstrumentInput, Disconnect) OWN(IInstrumentInput, ResetTransport)
OWN(IInstrumentInput, Loop) OWN(IInstrumentInput, Flush) OWN(IInstrumentInput, AddTimedEvents)
OWN(IInstrumentInput, AddLiveMessages) OWN(IInstrumentInput, GetBanks) OWN(IInstrumentInput, ProbePatch)
OWN(IInstrumentInput, ValidatePatch) OWN(IInstrumentInput, GetPatchNames) OWN(IInstrumentInput, GetNoteNames)
OWN(IInstrumentInput, GetControllerNames) OWN(IInstrumentInput, GetRpnNames) OWN(IInstrumentInput, GetNrpnNames)
OWN(IInstrumentInput, GetNames) OWN(IInstrumentFilter, ApplyFilterCommand)
OWN(IInstrumentHostLink, Set) OWN(IInstrumentHostLink, Get)
OWN(INameList, GetTitle) OWN(INameList, GetCapacity) OWN(INameList, GetNameAt) OWN(INameList, GetNamedCount)
OWN(INameList, GetFirstPosition) OWN(INameList, GetNextName) OWN(INameList, FindName)
OWN(IInstrumentNames, GetName) OWN(IInstrumentNames, GetBanks) OWN(IInstrumentNames, ProbePatch)
OWN(IInstrumentNames, ValidatePatch) OWN(IInstrumentNames, GetPatchNames) OWN(IInstrumentNames, GetNoteNames)
OWN(IInstrumentNames, GetControllerNames) OWN(IInstrumentNames, GetRpnNames) OWN(IInstrumentNames, GetNrpnNames)
OWN(IParamEditNotify, BeginEdit) OWN(IParamEditNotify, ValuesChanged) OWN(IParamEditNotify, EndEdit)
OWN(IParamEditNotifyHost, SetEditNotify)
OWN(IHostTempoMap, TicksToMilliseconds) OWN(IHostTempoMap, MillisecondsToTicks) OWN(IHostTempoMap, Reserved3)
OWN(IHostTempoMap, TempoAt) OWN(IHostTempoMap, Reserved5) OWN(IHostTempoMap, ReleaseTempoQuery)
OWN(IHostTimeConverter, ConvertTime) OWN(IHostOutputNotify, OutputsChanging)
OWN(IGapperPatternData, GetNoteMap) OWN(IGapperPatternData, GetPatternBank) OWN(IGapperPatternData, GetStepReadout)
#undef OWN

std::vector<Declared> OurDeclarations() {
  using QueryInterfaceMethod = HRESULT (STDMETHODCALLTYPE IUnknown::*)(REFIID, void**);
  // The entries come from the same declared_names.inc that SystemDeclarations expands, in the same
  // order. Here each macro measures our type, field or identifier but labels the entry with the
  // toolchain's name ("theirs"), so the two vectors pair up name by name. The cast fixes
  // QueryInterface to its (REFIID, void**) form, so taking its address yields one member pointer.
  // SlotOf then turns that pointer into a slot number. On 64-bit, QueryInterface's pointer holds
  // 1, so (1 - 1) / 8 gives "slot 0". A method at byte offset 24 holds 25, so (25 - 1) / 8 gives
  // "slot 3".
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
