// The page's 50 ms refresh when nothing changed: the multiband page reads its 17 values
// and finds every control up to date (the usual case of an open page), so a refresh must
// cost next to nothing on the window thread.
#include <benchmark/benchmark.h>

#include "bench/targets.h"
#include "forms/page_frame.h"
#include "framework/com_server.h"
#include "framework/property_page_base.h"
#include "multiband/effect.h"
#include "multiband/page.h"

namespace {
void BM_PageRefreshIdle(benchmark::State& state) {
  ComPtr<IUnknown> plugin;
  ComPtr<IPropertyPage> page;
  if (FAILED(CreateEffectObject<MultibandDrive>(IID_IUnknown, plugin.PutVoid())) ||
      FAILED(CreateMultibandPage(IID_IPropertyPage, page.PutVoid()))) {
    return state.SkipWithError("the plug-in or its page could not be made");
  }
  IUnknown* objects[] = {plugin.Get()};
  forms::PageFrame frame;
  if (FAILED(page->SetObjects(1, objects)) || FAILED(page->Activate(&frame, nullptr, 0))) {
    return state.SkipWithError("the page did not activate");
  }
  forms::Dialog& dialog = *frame.Shown();
  dialog.FireTimer(page::kRefreshTimer);  // the first refresh fills every control
  for (auto _ : state) {
    dialog.FireTimer(page::kRefreshTimer);
    benchmark::ClobberMemory();
  }
  page->Deactivate();
  page->SetObjects(0, nullptr);
}
BENCHMARK(BM_PageRefreshIdle)->Unit(benchmark::kMicrosecond);

// Far below the 50 ms period: a refresh is a small fraction of the window thread's time.
const SpeedTargetRegistrar kPageRefreshIdle(AbsoluteTarget("page-refresh-idle", "BM_PageRefreshIdle", 2.0));
}  // namespace
