// The property page every plug-in shows: a COM page object over a forms dialog that
// mirrors the plug-in's parameters every 50 ms and sends the user's edits through the
// plug-in's edit sink, so the host can record them. A page is data (PageLayout: its dialog
// template, slider map, read-outs, groups); the base walks those tables, and a page adds
// code only for what a table cannot say (through the hooks below).
//
// The page reaches the plug-in only through IMediaParams and IParamEditNotify, so it works
// on a plug-in object from any library. page thread: everything here runs on the thread
// of the dialog (timer and control notifications).
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>

#include "forms/colour.h"
#include "forms/dialog.h"
#include "forms/page_view.h"
#include "framework/param_desc.h"
#include "platform/com_object.h"
#include "platform/com_ptr.h"
#include "platform/host_interfaces.h"
#include "platform/media_params.h"

namespace page {

// A slider and its parameter. The slider runs from `minimum` to `maximum`; by default its
// position is `top` minus the truncated host value, so the slider's top is the largest
// value. A page with another scale gives both conversions.
struct SliderMap {
  int sliderId;
  DWORD param;
  int minimum, maximum;
  int tickFrequency;
  int pageSize;  // 0: the slider's default
  int top;
  float (*valueFromPosition)(int position) = nullptr;
  int (*positionFromValue)(float value) = nullptr;
  // Whether a drag brackets its changes with BeginEdit and EndEdit (a slider whose
  // parameter is set by its position changes alone clears it).
  bool dragEdits = true;
};

// A slider over its parameter's whole host range as the record gives it: positions from
// the record's minimum to its maximum, the top at the maximum, the default page size, a
// tick every `tickFrequency` positions. A page whose slider differs writes its SliderMap out.
constexpr SliderMap RecordSlider(int sliderId, std::span<const ParamDesc> records, DWORD param, int tickFrequency,
                                 float (*valueFromPosition)(int position) = nullptr,
                                 int (*positionFromValue)(float value) = nullptr, bool dragEdits = true) {
  const ParamDesc& record = records[param];
  return {sliderId,
          param,
          static_cast<int>(record.min),
          static_cast<int>(record.max),
          tickFrequency,
          0,
          static_cast<int>(record.max),
          valueFromPosition,
          positionFromValue,
          dragEdits};
}

// A read-out (or any control whose text shows a value): rewritten when the whole value of
// its parameter changes, from the untruncated host value.
struct Readout {
  int controlId;
  DWORD param;
  void (*format)(float value, char* text, std::size_t size);
};

// A value's whole part as the page shows it: truncated toward zero. Beyond the 32-bit
// range it saturates and a non-number reads 0 (a plain conversion would be undefined
// there, and unpublished slots take any value). Floats convert to double exactly.
inline std::int32_t WholeValue(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483649.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

// A framed group's colours; every group's title colour and radii are the suite's own.
struct GroupColours {
  int groupId;
  forms::Colour fill, tab;
};

inline constexpr forms::Colour kOrange{229, 107, 50};
inline constexpr forms::Colour kOrangeTab{197, 75, 18};
inline constexpr forms::Colour kBlue{35, 171, 229};
inline constexpr forms::Colour kBlueTab{3, 139, 197};
inline constexpr forms::Colour kGroupText{240, 240, 240};
inline constexpr forms::Colour kBrandText{232, 232, 232};
inline constexpr int kGroupRadius = 8;
inline constexpr forms::FontSpec kBrandFont{"Verdana", -14, 400, true};
inline constexpr int kRefreshTimer = 0;
inline constexpr int kRefreshMilliseconds = 50;

struct PageLayout {
  const char* libraryName;  // "VtSweep": the caption; the object name adds "PropPage"
  const forms::DialogTemplate& dialog;
  std::span<const DWORD> refreshed;  // the parameters each refresh reads, in order
  std::span<const SliderMap> sliders;
  std::span<const Readout> readouts;
  std::span<const GroupColours> groups;
  int enabledId;  // the Enabled check box
  int brandId;    // the brand label
  // The vinyl page's rules: its sliders are set on every refresh, and it refreshes only
  // while it also holds the sink.
  bool setSlidersEveryRefresh = false;
  bool refreshNeedsSink = false;
  // RefreshExtras runs after the Enabled box unless set (the resampler reads its input
  // rate before Enabled).
  bool extrasBeforeEnabled = false;
};

// The highest parameter index a page may refresh, plus one.
inline constexpr std::size_t kMaxPageParams = 32;

class PropertyPageBase : public ComObject<IPropertyPage, IID_IPropertyPage>,
                         protected forms::DialogHandler,
                         protected forms::SliderDragListener {
 public:
  explicit PropertyPageBase(const PageLayout& layout);

  // IPropertyPage, from the host's page frame.
  HRESULT STDMETHODCALLTYPE SetPageSite(IPropertyPageSite* site) override;
  HRESULT STDMETHODCALLTYPE Activate(void* parentWindow, const void* rect, BOOL modal) override;
  HRESULT STDMETHODCALLTYPE Deactivate() override;
  HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* info) override;
  HRESULT STDMETHODCALLTYPE SetObjects(ULONG count, IUnknown** objects) override;
  HRESULT STDMETHODCALLTYPE Show(std::uint32_t command) override;
  HRESULT STDMETHODCALLTYPE Move(const void* rect) override;
  HRESULT STDMETHODCALLTYPE IsPageDirty() override;
  HRESULT STDMETHODCALLTYPE Apply() override;
  HRESULT STDMETHODCALLTYPE Help(const char16_t* helpDirectory) override;
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(void* message) override;

  // The dialog while the page is active (tests drive it directly).
  forms::Dialog* PageDialog() const { return dialog_.get(); }
  // One refresh, as the 50 ms timer runs it.
  void Refresh();

 protected:
  ~PropertyPageBase() override;

  // Hooks of a page with more than its tables: lists to fill (and values it last showed to
  // forget) when the dialog is made, values that are not sliders or read-outs, commands
  // of its own controls (true: handled).
  virtual void OnPageInit(forms::Dialog& dialog) { (void)dialog; }
  virtual void RefreshExtras(forms::Dialog& dialog, IMediaParams& params) { (void)dialog, (void)params; }
  virtual bool OnPageCommand(forms::Dialog& dialog, int controlId, int code) {
    (void)dialog, (void)controlId, (void)code;
    return false;
  }
  // A position change of a slider the slider map does not name (a page's own sliders).
  virtual void OnPageScroll(forms::Dialog& dialog, int controlId, int code, int position) {
    (void)dialog, (void)controlId, (void)code, (void)position;
  }

  IMediaParams* Params() const { return params_.Get(); }
  IParamEditNotify* Sink() const { return sink_.Get(); }
  void MarkModified();
  // BeginEdit, ValuesChanged and EndEdit of one parameter (errors of the sink ignored).
  void SendEdit(DWORD param, float value);
  const PageLayout& Layout() const { return layout_; }

 private:
  // forms::DialogHandler
  void OnInitDialog(forms::Dialog& dialog) override;
  void OnCommand(forms::Dialog& dialog, int controlId, int code) override;
  void OnScroll(forms::Dialog& dialog, int controlId, int code, int position, bool vertical) override;
  void OnTimer(forms::Dialog& dialog, int timerId) override;
  void OnControlColour(forms::Dialog& dialog, const forms::Control& control, forms::ControlColours& colours) override;
  void OnDestroy(forms::Dialog& dialog) override;
  // forms::SliderDragListener
  void OnDragStart(int controlId, unsigned flags, int x, int y) override;
  void OnDragEnd(int controlId, unsigned flags, int x, int y) override;

  const SliderMap* SliderOf(int controlId) const;
  void RefreshDialog(forms::Dialog& dialog);
  void RefreshParam(forms::Dialog& dialog, DWORD param);
  void RefreshEnabled(forms::Dialog& dialog);

  const PageLayout& layout_;
  ComPtr<IMediaParams> params_;
  ComPtr<IParamEditNotify> sink_;
  ComPtr<IPropertyPageSite> site_;
  std::unique_ptr<forms::Dialog> dialog_;
  std::unique_ptr<forms::PageView> view_;  // goes before the dialog it shows
  std::array<std::int32_t, kMaxPageParams> lastShown_;
  bool dirty_ = false;
};

// A page that its tables say all of.
template <const PageLayout& kLayout>
class TablePage final : public PropertyPageBase {
 public:
  TablePage() : PropertyPageBase(kLayout) {}

 private:
  ~TablePage() override = default;
};

// The class factory's creator of a page type (one reference for the caller).
template <class Page>
HRESULT CreatePageObject(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  auto* page = new (std::nothrow) Page();
  if (!page) return E_OUTOFMEMORY;
  const HRESULT hr = page->QueryInterface(iid, object);
  page->Release();
  return hr;
}

}  // namespace page
