// A host's edit sink that keeps every call it receives, in order, for tests of the edits a
// page sends (begin, values changed, end). Set it on a plug-in with
// IParamEditNotifyHost::SetEditNotify; the plug-in passes each page edit on to it.
#pragma once

#include <iosfwd>
#include <vector>

#include "platform/com_object.h"
#include "platform/host_interfaces.h"

struct EditCall {
  enum Kind { kBegin, kChanged, kEnd };
  Kind kind;
  DWORD index;
  float value;  // kChanged only
  DWORD count;  // indices in the call (a page sends one at a time)

  friend bool operator==(const EditCall&, const EditCall&) = default;
};

// How a call reads in a failure message: "begin 1", "changed 3 = 200", "end 1".
std::ostream& operator<<(std::ostream& out, const EditCall& call);

class RecordingEditSink final : public ComObject<IParamEditNotify, IID_IParamEditNotify> {
 public:
  HRESULT STDMETHODCALLTYPE BeginEdit(const DWORD* indices, DWORD count) override;
  HRESULT STDMETHODCALLTYPE ValuesChanged(const DWORD* indices, DWORD count, const float* values) override;
  HRESULT STDMETHODCALLTYPE EndEdit(const DWORD* indices, DWORD count) override;

  // The calls so far (one entry per index of a call), and forgetting them.
  std::vector<EditCall> calls;
  void Clear() { calls.clear(); }
  int Count(EditCall::Kind kind) const;

 private:
  ~RecordingEditSink() override = default;
};

inline EditCall Begin(DWORD index) { return {EditCall::kBegin, index, 0.0f, 1}; }
inline EditCall Changed(DWORD index, float value) { return {EditCall::kChanged, index, value, 1}; }
inline EditCall End(DWORD index) { return {EditCall::kEnd, index, 0.0f, 1}; }
