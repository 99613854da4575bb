#include "framework/property_page_base.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "platform/task_memory.h"

namespace page {
namespace {
// The library's name (ASCII) as a task-allocated UTF-16 text; null when memory runs out.
char16_t* TaskText(const std::string& text) {
  auto* copy = static_cast<char16_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(char16_t)));
  if (!copy) return nullptr;
  for (std::size_t i = 0; i < text.size(); ++i) copy[i] = static_cast<unsigned char>(text[i]);
  copy[text.size()] = u'\0';
  return copy;
}

bool Inside(const forms::PixelRect& inner, const forms::PixelRect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

// Which controls take the panel they sit in as their background: the sliders (opaque)
// and the static-looking controls (transparent text); the boxes a user types or picks in
// keep their own face.
enum class OnPanel { kNo, kOpaque, kTransparent };
OnPanel PanelRule(forms::ControlKind kind) {
  switch (kind) {
    case forms::ControlKind::kSlider:
      return OnPanel::kOpaque;
    case forms::ControlKind::kLabel:
    case forms::ControlKind::kValueDisplay:
    case forms::ControlKind::kCheckBox:
    case forms::ControlKind::kRadioIndicator:
    case forms::ControlKind::kPushButton:
      return OnPanel::kTransparent;
    case forms::ControlKind::kGroup:
    case forms::ControlKind::kDropDownList:
    case forms::ControlKind::kEditBox:
      return OnPanel::kNo;
  }
  return OnPanel::kNo;
}
}  // namespace

PropertyPageBase::PropertyPageBase(const PageLayout& layout) : layout_(layout) { lastShown_.fill(-1); }

PropertyPageBase::~PropertyPageBase() {
  // A host that releases an active page without deactivating it: the dialog goes with it,
  // while every member its OnDestroy may reach is still there.
  view_.reset();
  dialog_.reset();
}

// page thread
HRESULT PropertyPageBase::SetPageSite(IPropertyPageSite* site) {
  site_ = ComPtr<IPropertyPageSite>(site);
  return S_OK;
}

// page thread: `parentWindow` is the host's window (its forms::PageFrame on Linux).
HRESULT PropertyPageBase::Activate(void* parentWindow, const void* rect, BOOL) {
  if (!parentWindow) return E_POINTER;
  if (dialog_) return E_UNEXPECTED;
  try {
    dialog_ = forms::Dialog::Create(layout_.dialog, *this);
    if (dialog_) view_ = forms::PageView::Open(*dialog_, parentWindow, rect);
  } catch (const std::bad_alloc&) {
    dialog_.reset();
    return E_OUTOFMEMORY;
  }
  if (!view_) {
    dialog_.reset();
    return E_FAIL;
  }
  return S_OK;
}

// page thread
HRESULT PropertyPageBase::Deactivate() {
  if (!dialog_) return E_UNEXPECTED;
  view_.reset();
  dialog_.reset();  // OnDestroy kills the refresh timer
  return S_OK;
}

// any thread: the caption is the library's name, the size the dialog's at scale 1.
HRESULT PropertyPageBase::GetPageInfo(PROPPAGEINFO* info) {
  if (!info) return E_POINTER;
  const std::string library = layout_.libraryName;
  char16_t* title = TaskText(library);
  char16_t* helpFile = TaskText(library + ".hlp");
  if (!title || !helpFile) {
    CoTaskMemFree(title);
    CoTaskMemFree(helpFile);
    return E_OUTOFMEMORY;
  }
  const forms::PixelRect pixels = forms::DialogUnitsToPixels(0, 0, layout_.dialog.width, layout_.dialog.height,
                                                             forms::PageView::SystemScale());
  info->cb = sizeof(PROPPAGEINFO);
  info->pszTitle = title;
  // Whole pixels that hold the whole dialog.
  info->size = {static_cast<std::int32_t>(std::ceil(pixels.width)), static_cast<std::int32_t>(std::ceil(pixels.height))};
  info->pszDocString = nullptr;
  info->pszHelpFile = helpFile;
  info->dwHelpContext = 0;
  return S_OK;
}

// page thread: the first object with IMediaParams is the plug-in; its own edit sink, if it
// has one, is where the page's edits go.
HRESULT PropertyPageBase::SetObjects(ULONG count, IUnknown** objects) {
  params_.Reset();
  sink_.Reset();
  if (count > 0 && !objects) return E_POINTER;
  for (ULONG i = 0; i < count; ++i) {
    if (!objects[i]) continue;
    ComPtr<IMediaParams> params;
    if (FAILED(objects[i]->QueryInterface(IID_IMediaParams, params.PutVoid())) || !params) continue;
    params_ = params;
    objects[i]->QueryInterface(IID_IParamEditNotify, sink_.PutVoid());
    break;
  }
  return S_OK;
}

// page thread
HRESULT PropertyPageBase::Show(std::uint32_t command) {
  if (!view_) return E_UNEXPECTED;
  view_->Show(command);
  return S_OK;
}

// page thread
HRESULT PropertyPageBase::Move(const void* rect) {
  if (!rect) return E_POINTER;
  if (!view_) return E_UNEXPECTED;
  view_->Move(rect);
  return S_OK;
}

HRESULT PropertyPageBase::IsPageDirty() { return dirty_ ? S_OK : S_FALSE; }

// Every edit reached the plug-in when it was made; applying only clears the mark.
HRESULT PropertyPageBase::Apply() {
  dirty_ = false;
  return S_OK;
}

HRESULT PropertyPageBase::Help(const char16_t*) { return E_NOTIMPL; }
HRESULT PropertyPageBase::TranslateAccelerator(void*) { return E_NOTIMPL; }

// page thread
void PropertyPageBase::Refresh() {
  if (dialog_) RefreshDialog(*dialog_);
}

void PropertyPageBase::MarkModified() {
  dirty_ = true;
  if (site_) site_->OnStatusChange(PROPPAGESTATUS_DIRTY);
}

void PropertyPageBase::SendEdit(DWORD param, float value) {
  if (!sink_) return;
  sink_->BeginEdit(&param, 1);
  sink_->ValuesChanged(&param, 1, &value);
  sink_->EndEdit(&param, 1);
}

// page thread: the panels' colours, the sliders' ranges, then the 50 ms refresh.
void PropertyPageBase::OnInitDialog(forms::Dialog& dialog) {
  // New controls show nothing yet: the first refresh fills every one of them, also when a
  // host activates the page again.
  lastShown_.fill(-1);
  for (const GroupColours& colours : layout_.groups) {
    auto* group = dialog.Get<forms::FramedGroup>(colours.groupId);
    if (!group) continue;
    group->fill = colours.fill;
    group->tabColour = colours.tab;
    group->textColour = kGroupText;
    group->radiusX = group->radiusY = kGroupRadius;
  }
  for (const SliderMap& map : layout_.sliders) {
    auto* slider = dialog.Get<forms::ParamSlider>(map.sliderId);
    if (!slider) continue;
    slider->SetRange(map.minimum, map.maximum);
    slider->SetTickFrequency(map.tickFrequency);
    if (map.pageSize > 0) slider->SetPageSize(map.pageSize);
    slider->channelLight = forms::Colour{0, 0, 0};
    slider->channelDark = forms::Colour{32, 32, 32};
    slider->listener = this;
  }
  OnPageInit(dialog);
  dialog.SetTimer(kRefreshTimer, std::chrono::milliseconds(kRefreshMilliseconds));
}

void PropertyPageBase::OnDestroy(forms::Dialog& dialog) { dialog.KillTimer(kRefreshTimer); }

void PropertyPageBase::OnTimer(forms::Dialog& dialog, int timerId) {
  if (timerId == kRefreshTimer) RefreshDialog(dialog);
}

// page thread: mirrors the plug-in's values into the controls, in the layout's order.
// Nothing here allocates while the values stay the same.
void PropertyPageBase::RefreshDialog(forms::Dialog& dialog) {
  if (!params_ || (layout_.refreshNeedsSink && !sink_)) return;
  for (const DWORD param : layout_.refreshed) RefreshParam(dialog, param);
  if (layout_.extrasBeforeEnabled) RefreshExtras(dialog, *params_);
  RefreshEnabled(dialog);
  if (!layout_.extrasBeforeEnabled) RefreshExtras(dialog, *params_);
}

// A parameter's sliders and read-outs follow its whole value: a change within one unit
// rewrites nothing. Positions and texts come from the untruncated value.
void PropertyPageBase::RefreshParam(forms::Dialog& dialog, DWORD param) {
  if (param >= kMaxPageParams) return;
  float value = 0.0f;
  if (FAILED(params_->GetParam(param, &value))) return;
  const std::int32_t whole = WholeValue(value);
  const bool changed = whole != lastShown_[param];
  if (!changed && !layout_.setSlidersEveryRefresh) return;
  for (const SliderMap& map : layout_.sliders) {
    if (map.param != param) continue;
    auto* slider = dialog.Get<forms::ParamSlider>(map.sliderId);
    if (!slider) continue;
    // Subtracted in 64 bits: a saturated whole value must not overflow.
    const std::int64_t position = map.positionFromValue ? map.positionFromValue(value)
                                                        : std::int64_t{map.top} - whole;
    slider->SetPosition(static_cast<int>(std::clamp<std::int64_t>(position, map.minimum, map.maximum)));
  }
  if (!changed) return;
  for (const Readout& readout : layout_.readouts) {
    if (readout.param != param) continue;
    forms::Control* control = dialog.Find(readout.controlId);
    if (!control) continue;
    char text[64];
    readout.format(value, text, sizeof text);
    control->SetText(text);
  }
  lastShown_[param] = whole;
}

// Ticked while Enabled is not 0, on every tick.
void PropertyPageBase::RefreshEnabled(forms::Dialog& dialog) {
  float enabled = 0.0f;
  if (FAILED(params_->GetParam(0, &enabled))) return;
  if (auto* box = dialog.Get<forms::CheckBox>(layout_.enabledId)) box->SetChecked(enabled != 0.0f);
}

const SliderMap* PropertyPageBase::SliderOf(int controlId) const {
  for (const SliderMap& map : layout_.sliders) {
    if (map.sliderId == controlId) return &map;
  }
  return nullptr;
}

// page thread: the user's changes, sent only while the page holds the plug-in's sink.
void PropertyPageBase::OnScroll(forms::Dialog& dialog, int controlId, int code, int position, bool) {
  const SliderMap* map = SliderOf(controlId);
  if (!map) {
    OnPageScroll(dialog, controlId, code, position);
    return;
  }
  if (!sink_) return;
  MarkModified();
  const float value =
      map->valueFromPosition ? map->valueFromPosition(position) : static_cast<float>(map->top - position);
  sink_->ValuesChanged(&map->param, 1, &value);
}

void PropertyPageBase::OnDragStart(int controlId, unsigned, int, int) {
  const SliderMap* map = SliderOf(controlId);
  if (map && map->dragEdits && sink_) sink_->BeginEdit(&map->param, 1);
}

void PropertyPageBase::OnDragEnd(int controlId, unsigned, int, int) {
  const SliderMap* map = SliderOf(controlId);
  if (map && map->dragEdits && sink_) sink_->EndEdit(&map->param, 1);
}

// The Enabled box sends its state even when it did not change the value.
void PropertyPageBase::OnCommand(forms::Dialog& dialog, int controlId, int code) {
  if (controlId == layout_.enabledId && code == forms::kClicked) {
    auto* box = dialog.Get<forms::CheckBox>(controlId);
    if (!box || !sink_) return;
    MarkModified();
    SendEdit(0, box->Checked() ? 1.0f : 0.0f);
    return;
  }
  OnPageCommand(dialog, controlId, code);
}

// The brand label in the brand font; a control inside a framed group on that group's
// colour (sliders as their background, static-looking controls with transparent text).
void PropertyPageBase::OnControlColour(forms::Dialog& dialog, const forms::Control& control,
                                       forms::ControlColours& colours) {
  if (control.Id() == layout_.brandId && control.Kind() == forms::ControlKind::kLabel) {
    colours.transparentText = true;
    colours.font = kBrandFont;
    colours.text = kBrandText;
    return;
  }
  const OnPanel rule = PanelRule(control.Kind());
  if (rule == OnPanel::kNo) return;
  for (const GroupColours& group : layout_.groups) {
    const forms::Control* panel = dialog.Find(group.groupId);
    if (!panel || !Inside(control.Rect(), panel->Rect())) continue;
    colours.background = group.fill;
    colours.backgroundSet = true;
    if (rule == OnPanel::kTransparent) colours.transparentText = true;
    return;
  }
}

}  // namespace page
