// A property page over a plug-in, shown as a host shows it: the plug-in carries a recording
// host sink, the page is connected to the plug-in and activated in a page frame, and the
// test drives the page's dialog with mouse and keys and fires its refresh timer.
#pragma once

#include <string>

#include "forms/controls.h"
#include "forms/dialog.h"
#include "forms/page_frame.h"
#include "framework/com_server.h"
#include "platform/com_ptr.h"
#include "platform/host_interfaces.h"
#include "platform/media_params.h"
#include "tests/support/recording_edit_sink.h"

class PageRig {
 public:
  // The plug-in and the page made by their creators in this process.
  PageRig(ObjectCreator createPlugin, ObjectCreator createPage);
  // Objects made elsewhere (a loaded library's factories).
  PageRig(IUnknown* plugin, IPropertyPage* page);
  ~PageRig();
  PageRig(const PageRig&) = delete;
  PageRig& operator=(const PageRig&) = delete;

  IUnknown* Plugin() const { return plugin_.Get(); }
  IMediaParams& Params() const { return *params_; }
  IPropertyPage& Page() const { return *page_; }
  forms::PageFrame& Frame() { return frame_; }
  forms::Dialog& Dialog() const;
  // What reached the host: every edit the page sent through the plug-in.
  RecordingEditSink& HostSink() const { return *hostSink_; }

  // The page's objects, replacing the plug-in (none: disconnected).
  void Connect(IUnknown* object);

  // Host values of the plug-in.
  void Set(DWORD index, float value);
  float Get(DWORD index) const;
  // One tick of the page's 50 ms refresh timer.
  void Tick();

  forms::ParamSlider& Slider(int id) const;
  forms::CheckBox& Box(int id) const;
  std::string Text(int id) const;

  // A mouse drag of a slider's thumb, which must lie at the slider's middle (as after a
  // value there): pressed on it, moved to the height `toY` (pixels), released.
  void DragThumbFromMiddle(int sliderId, double toY);
  // A click at the middle of a control.
  void Click(int id);

 private:
  void Init();

  ComPtr<IUnknown> plugin_;
  ComPtr<IMediaParams> params_;
  ComPtr<IPropertyPage> page_;
  ComPtr<RecordingEditSink> hostSink_;
  forms::PageFrame frame_;
};
