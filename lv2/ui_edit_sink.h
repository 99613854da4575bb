// The host's edit sink while a plug-in's page is open as an LV2 UI: the page's edits go to
// the LV2 host as its automation recording expects them, a control grabbed with ui:touch
// when an edit begins, each new value written to its control port, released when the edit
// ends. Unpublished slots have no port and are not passed on.
//
// page thread: the plug-in passes its page's edits on from the page's thread, which is the
// host's UI thread, the one LV2 lets call write_function and touch.
#pragma once

#include <lv2/ui/ui.h>

#include "lv2/port_layout.h"
#include "platform/com_object.h"
#include "platform/host_interfaces.h"

class UiEditSink final : public ComObject<IParamEditNotify, IID_IParamEditNotify> {
 public:
  // `touch` may be null (the host offers no ui:touch): values are still written.
  UiEditSink(const PortLayout& layout, LV2UI_Write_Function write, LV2UI_Controller controller,
             const LV2UI_Touch* touch)
      : layout_(layout), write_(write), controller_(controller), touch_(touch) {}

  HRESULT STDMETHODCALLTYPE BeginEdit(const DWORD* indices, DWORD count) override;
  HRESULT STDMETHODCALLTYPE ValuesChanged(const DWORD* indices, DWORD count, const float* values) override;
  HRESULT STDMETHODCALLTYPE EndEdit(const DWORD* indices, DWORD count) override;

  // The UI is going: nothing reaches the host after this, even through a copy of the sink
  // the plug-in still holds.
  void Detach() {
    write_ = nullptr;
    touch_ = nullptr;
  }

 private:
  ~UiEditSink() override = default;
  void Touch(const DWORD* indices, DWORD count, bool grabbed);

  PortLayout layout_;
  LV2UI_Write_Function write_;
  LV2UI_Controller controller_;
  const LV2UI_Touch* touch_;
};
