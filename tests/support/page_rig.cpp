/*
 * Drives a plug-in's property page for tests. Construction gets the plug-in and page, and Init
 * then fetches the parameter interface, installs a recording host sink, hands the plug-in to the
 * page and activates the page in frame_. The destructor undoes these steps. The accessors look up
 * controls in the shown dialog by identifier and throw when one is missing. Set and Get go through
 * the plug-in's parameters with gtest checks, and the mouse helpers press and release at pixel
 * points inside a control's rectangle.
 */
#include "tests/support/page_rig.h"

#include <gtest/gtest.h>

#include <stdexcept>

PageRig::PageRig(ObjectCreator createPlugin, ObjectCreator createPage) {
  // If either object cannot be made, the constructor throws before Init runs.
  if (FAILED(createPlugin(IID_IUnknown, plugin_.PutVoid())) || FAILED(createPage(IID_IPropertyPage, page_.PutVoid()))) {
    throw std::runtime_error("the plug-in or its page could not be made");
  }
  Init();
}

PageRig::PageRig(IUnknown* plugin, IPropertyPage* page) : plugin_(plugin), page_(page) {
  if (!plugin_ || !page_) throw std::runtime_error("no plug-in or no page");
  Init();
}

void PageRig::Init() {
  plugin_->QueryInterface(IID_IMediaParams, params_.PutVoid());
  hostSink_ = ComPtr<RecordingEditSink>::Adopt(new RecordingEditSink());
  ComPtr<IParamEditNotifyHost> host;
  // Because of the short circuit, SetEditNotify is called only after the query has succeeded.
  if (FAILED(plugin_->QueryInterface(IID_IParamEditNotifyHost, host.PutVoid())) ||
      FAILED(host->SetEditNotify(hostSink_.Get()))) {
    throw std::runtime_error("the plug-in takes no host sink");
  }
  Connect(plugin_.Get());
  // Activation counts as failed unless the frame shows a dialog afterwards.
  if (FAILED(page_->Activate(&frame_, nullptr, 0)) || !frame_.Shown()) {
    throw std::runtime_error("the page did not activate");
  }
}

PageRig::~PageRig() {
  // The page is deactivated before its objects are cleared, and the host sink is withdrawn last.
  page_->Deactivate();
  page_->SetObjects(0, nullptr);
  // The plug-in holds the host sink; the host takes it back before it goes.
  ComPtr<IParamEditNotifyHost> host;
  if (SUCCEEDED(plugin_->QueryInterface(IID_IParamEditNotifyHost, host.PutVoid()))) host->SetEditNotify(nullptr);
}

forms::Dialog& PageRig::Dialog() const {
  forms::Dialog* dialog = frame_.Shown();
  if (!dialog) throw std::runtime_error("the page shows no dialog");
  return *dialog;
}

void PageRig::Connect(IUnknown* object) {
  IUnknown* objects[] = {object};
  // A null object clears the page with a count of 0. A failed ASSERT returns only from Connect, so
  // Init carries on.
  ASSERT_EQ(page_->SetObjects(object ? 1 : 0, object ? objects : nullptr), S_OK);
}

// A failure stops only this call, and the message names the slot.
void PageRig::Set(DWORD index, float value) { ASSERT_EQ(params_->SetParam(index, value), S_OK) << "slot " << index; }

float PageRig::Get(DWORD index) const {
  float value = 0.0f;
  // A failure is recorded without stopping the test, and whatever `value` then holds is returned;
  // it starts at 0.
  EXPECT_EQ(params_->GetParam(index, &value), S_OK) << "slot " << index;
  return value;
}

void PageRig::Tick() { Dialog().FireTimer(0); }

forms::ParamSlider& PageRig::Slider(int id) const {
  auto* slider = Dialog().Get<forms::ParamSlider>(id);
  if (!slider) throw std::runtime_error("no slider " + std::to_string(id));
  return *slider;
}

forms::CheckBox& PageRig::Box(int id) const {
  auto* box = Dialog().Get<forms::CheckBox>(id);
  if (!box) throw std::runtime_error("no check box " + std::to_string(id));
  return *box;
}

std::string PageRig::Text(int id) const {
  const forms::Control* control = Dialog().Find(id);
  if (!control) throw std::runtime_error("no control " + std::to_string(id));
  return control->Text();
}

// The thumb spans most of a vertical slider's width around its channel: 45 % across the
// slider hits it with or without a second row of ticks.
void PageRig::DragThumbFromMiddle(int sliderId, double toY) {
  const forms::PixelRect& rect = Slider(sliderId).Rect();
  const double x = rect.x + 0.45 * rect.width;
  // The drag starts at the slider's vertical middle and moves through the halfway point: from 100
  // to 40 it moves to 70 and then to 40.
  const double y = rect.y + rect.height / 2;
  Dialog().MouseDown(x, y);
  Dialog().MouseMove(x, (y + toY) / 2);
  Dialog().MouseMove(x, toY);
  Dialog().MouseUp(x, toY);
}

void PageRig::Click(int id) {
  const forms::Control* control = Dialog().Find(id);
  if (!control) throw std::runtime_error("no control " + std::to_string(id));
  const forms::PixelRect& rect = control->Rect();
  // The press and release both land at the control's centre.
  Dialog().MouseDown(rect.x + rect.width / 2, rect.y + rect.height / 2);
  Dialog().MouseUp(rect.x + rect.width / 2, rect.y + rect.height / 2);
}
