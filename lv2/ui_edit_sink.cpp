/*
 * Forwards a UI's edit notifications to the host. Begin and end edits become touch grab and
 * release through the host's touch feature when it is present, and changed values are written to
 * the matching control ports through the write function.
 */
#include "lv2/ui_edit_sink.h"

void UiEditSink::Touch(const DWORD* indices, DWORD count, bool grabbed) {
  if (!touch_ || !touch_->touch) return;
  for (DWORD i = 0; i < count; ++i) {
    // Indices at or past the control count are ignored rather than mapped to a port.
    if (indices[i] < layout_.controls) touch_->touch(touch_->handle, layout_.Control(indices[i]), grabbed);
  }
}

HRESULT UiEditSink::BeginEdit(const DWORD* indices, DWORD count) {
  if (!indices && count) return E_POINTER;
  Touch(indices, count, true);
  return S_OK;
}

HRESULT UiEditSink::ValuesChanged(const DWORD* indices, DWORD count, const float* values) {
  if ((!indices || !values) && count) return E_POINTER;
  if (!write_) return S_OK;
  for (DWORD i = 0; i < count; ++i) {
    // Format 0: one float for a control port, in the port's (the host's) units.
    if (indices[i] < layout_.controls) write_(controller_, layout_.Control(indices[i]), sizeof(float), 0, &values[i]);
  }
  return S_OK;
}

HRESULT UiEditSink::EndEdit(const DWORD* indices, DWORD count) {
  if (!indices && count) return E_POINTER;
  Touch(indices, count, false);
  return S_OK;
}
