// A plug-in's property page as an LV2 UI: the page created through the plug-in library's
// class factory and handed the very filter the bridge runs (reached through the host's
// instance-access), shown in a child of the host's parent window, its edits passed to the
// host as port writes between ui:touch grab and release.
//
// page thread: the host's UI thread creates it, calls Idle and destroys it. The page
// reaches the running plug-in only through its lock-free parameter interfaces, as it does
// under `vantrel edit`, so nothing here waits for the audio thread.
#pragma once

#include <lv2/ui/ui.h>

#include <memory>

#include "forms/embedded_window.h"
#include "hosting/page_host.h"
#include "lv2/bridge_instance.h"
#include "lv2/ui_edit_sink.h"

struct PluginUiHost {
  unsigned long parent = 0;  // the host's X window (0: a window of its own)
  double scale = 0;          // 0: from the screen's DPI
  LV2UI_Write_Function write = nullptr;
  LV2UI_Controller controller = nullptr;
  const LV2UI_Touch* touch = nullptr;
};

class PluginUi {
 public:
  // Throws HostError naming the plug-in when its page cannot be shown.
  PluginUi(BridgeInstance& instance, const PluginUiHost& host);
  ~PluginUi();
  PluginUi(const PluginUi&) = delete;
  PluginUi& operator=(const PluginUi&) = delete;

  unsigned long Widget() const { return window_->Id(); }
  int Width() const { return window_->Width(); }
  int Height() const { return window_->Height(); }
  // Events, the page's timers and drawing; false once the window is gone.
  bool Idle() { return window_->Idle(); }

 private:
  ComPtr<UiEditSink> sink_;
  ComPtr<IParamEditNotifyHost> editHost_;
  PageHost page_;
  std::unique_ptr<forms::EmbeddedWindow> window_;
};
