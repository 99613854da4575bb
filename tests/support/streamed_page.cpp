/*
 * Loads a library in two ways: as a module that makes the page object, and by scanning it for
 * plug-in entries. The first entry is streamed at `rate` with 1024-frame buffers, and the page is
 * then shown over that stream's filter. Each failing step throws runtime_error naming the library.
 */
#include "tests/support/streamed_page.h"

#include <stdexcept>
#include <vector>

#include "hosting/plugin_catalog.h"

namespace {
std::string LibraryPath(const std::string& library) { return std::string(VANTREL_PLUGIN_DIR) + "/" + library + ".so"; }
}  // namespace

StreamedPage::StreamedPage(const std::string& library, const CLSID& pageClsid, std::uint32_t rate)
    : module_(LibraryPath(library)) {
  const std::vector<PluginEntry> entries = ScanLibrary(LibraryPath(library));
  if (entries.empty()) throw std::runtime_error(library + " holds no plug-in");
  stream_ = std::make_unique<PluginRig>(entries.front(), rate, 1024);
  if (!stream_->Connected()) throw std::runtime_error(library + " did not connect");
  ComPtr<IPropertyPage> page;
  if (FAILED(module_.CreateInstance(pageClsid, IID_IPropertyPage, page.PutVoid()))) {
    throw std::runtime_error(library + " made no page");
  }
  page_ = std::make_unique<PageRig>(stream_->Filter(), page.Get());
}

StreamedPage::~StreamedPage() = default;
