/*
 * Records each value the property page's edits report, stamped in 100-ns units from the injected
 * clock or from the steady clock since Start, and turns a recording into one envelope of jump
 * segments per parameter. BeginEdit and EndEdit only keep a running count of open edits, and
 * ValuesChanged alone stores values. Envelopes is static and works on any list of edits, such as
 * Edits().
 */
#include "host/edit_recorder.h"

#include <algorithm>
#include <iterator>
#include <new>

HRESULT EditRecorder::BeginEdit(const DWORD* indices, DWORD count) {
  if (!indices && count) return E_POINTER;
  // Every index given is counted, duplicates included, so EndEdit must pass as many indices to
  // bring OpenEdits back to zero.
  openEdits_ += static_cast<int>(count);
  return S_OK;
}

HRESULT EditRecorder::ValuesChanged(const DWORD* indices, DWORD count, const float* values) {
  if ((!indices || !values) && count) return E_POINTER;
  const auto since = std::chrono::steady_clock::now() - start_;
  // 100-ns units, as the automation file's segments count time.
  const std::int64_t time =
      clock_ ? clock_()
             : std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(since).count();
  try {
    // One stamp serves the whole call; if memory runs out midway, the values stored before it
    // stay.
    for (DWORD i = 0; i < count; ++i) edits_.push_back({time, indices[i], values[i]});
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT EditRecorder::EndEdit(const DWORD* indices, DWORD count) {
  if (!indices && count) return E_POINTER;
  openEdits_ -= static_cast<int>(count);
  return S_OK;
}

std::vector<AutomationEnvelope> EditRecorder::Envelopes(const std::vector<Edit>& edits, const PluginParams& params) {
  std::vector<DWORD> order;
  for (const Edit& edit : edits) {
    if (std::find(order.begin(), order.end(), edit.index) == order.end()) order.push_back(edit.index);
  }
  std::vector<AutomationEnvelope> envelopes;
  for (const DWORD index : order) {
    AutomationEnvelope envelope;
    const ParamDescription* published = params.Find(index);
    envelope.param = published ? published->Label() : std::to_string(index);
    std::vector<Edit> mine;
    std::copy_if(edits.begin(), edits.end(), std::back_inserter(mine), [index](const Edit& edit) { return edit.index == index; });
    std::stable_sort(mine.begin(), mine.end(), [](const Edit& a, const Edit& b) { return a.time < b.time; });
    for (const Edit& edit : mine) {
      // Each segment ends where the next value begins: values at times 0 and 5 become segments [0,
      // 5] and [5, 5].
      if (!envelope.segments.empty()) envelope.segments.back().end = edit.time;
      envelope.segments.push_back({edit.time, edit.time, edit.value, edit.value, MP_CURVE_JUMP, 0});
    }
    envelopes.push_back(std::move(envelope));
  }
  return envelopes;
}
