// The decoder's page: nothing but Enabled, which the page base handles.
#include "framework/property_page_base.h"
#include "midside/decoder_dialog.h"
#include "midside/page.h"

namespace midside {
namespace {
// Every list is empty: beyond the Enabled box and brand label, whose identifiers the base receives
// here, the page has nothing to show.
constexpr page::PageLayout kDecoderLayout{.libraryName = "VtDecoder",
                                          .dialog = kDecoderPageDialog,
                                          .refreshed = {},
                                          .sliders = {},
                                          .readouts = {},
                                          .groups = {},
                                          .enabledId = kDecoderEnabledBoxId,
                                          .brandId = kDecoderBrandLabelId};
}  // namespace
}  // namespace midside

// Named in the decoder library's class table; the page is the table-driven base instantiated on
// this layout.
HRESULT CreateDecoderPage(REFIID iid, void** object) {
  return page::CreatePageObject<page::TablePage<midside::kDecoderLayout>>(iid, object);
}
