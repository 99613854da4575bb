// How the gapper's page reaches the pattern bank, the note map and the step read-out: an
// interface of the plug-in object, asked for with QueryInterface like the parameter
// interfaces, so that a page works on a gapper from any library. It hands out typed
// pointers to the very records the engine plays; the page edits them in place, without the
// host being told, and reads and writes each field whole (gapper::LoadField, StoreField),
// as the engine does while it streams.
#pragma once

#include "gapper/pattern_model.h"
#include "platform/unknown.h"

inline constexpr IID IID_IGapperPatternData = MakeGuid("{798A120A-A23F-48A0-BCCB-22D3CBAC0791}");

struct IGapperPatternData : IUnknown {
  // any thread, lock-free. Each pointer stays valid while the caller holds this interface;
  // E_POINTER when the destination is missing.
  virtual HRESULT STDMETHODCALLTYPE GetNoteMap(gapper::NoteMap** notes) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPatternBank(gapper::PatternBank** patterns) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStepReadout(gapper::StepReadout** readout) = 0;

 protected:
  ~IGapperPatternData() = default;
};
