/*
 * Keeps each edit call as one EditCall per index it names, in arrival order, and formats calls for
 * failure messages. Each of the three calls answers S_OK.
 */
#include "tests/support/recording_edit_sink.h"

#include <algorithm>
#include <ostream>

std::ostream& operator<<(std::ostream& out, const EditCall& call) {
  static constexpr const char* kNames[] = {"begin", "changed", "end"};
  // kNames is indexed by Kind, so its order must follow the enum.
  out << kNames[call.kind] << ' ' << call.index;
  if (call.kind == EditCall::kChanged) out << " = " << call.value;
  if (call.count != 1) out << " (of " << call.count << ")";
  return out;
}

HRESULT RecordingEditSink::BeginEdit(const DWORD* indices, DWORD count) {
  // A call naming three indices adds three entries, each with count 3; a call naming none adds
  // nothing.
  for (DWORD i = 0; i < count; ++i) calls.push_back({EditCall::kBegin, indices[i], 0.0f, count});
  return S_OK;
}

HRESULT RecordingEditSink::ValuesChanged(const DWORD* indices, DWORD count, const float* values) {
  for (DWORD i = 0; i < count; ++i) calls.push_back({EditCall::kChanged, indices[i], values[i], count});
  return S_OK;
}

HRESULT RecordingEditSink::EndEdit(const DWORD* indices, DWORD count) {
  for (DWORD i = 0; i < count; ++i) calls.push_back({EditCall::kEnd, indices[i], 0.0f, count});
  return S_OK;
}

int RecordingEditSink::Count(EditCall::Kind kind) const {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(), [kind](const EditCall& c) { return c.kind == kind; }));
}
