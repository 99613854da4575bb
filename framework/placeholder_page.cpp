/*
 * Supplies a property page object that can be created but does no page work: every IPropertyPage
 * method answers E_NOTIMPL, and CreatePlaceholderPage hands out the interface the caller asks for
 * on a fresh instance.
 */
#include "framework/placeholder_page.h"

#include <new>

#include "platform/com_object.h"

namespace {
class PlaceholderPage final : public ComObject<IPropertyPage, IID_IPropertyPage> {
 public:
  HRESULT STDMETHODCALLTYPE SetPageSite(IPropertyPageSite*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Activate(void*, const void*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Deactivate() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetObjects(ULONG, IUnknown**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Show(std::uint32_t) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Move(const void*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE IsPageDirty() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Apply() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Help(const char16_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(void*) override { return E_NOTIMPL; }

 private:
  // Private, so the page cannot be deleted directly or made on the stack; it goes only through its
  // reference count.
  ~PlaceholderPage() override = default;
};
}  // namespace

HRESULT CreatePlaceholderPage(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  auto* page = new (std::nothrow) PlaceholderPage();
  if (!page) return E_OUTOFMEMORY;
  const HRESULT hr = page->QueryInterface(iid, object);
  // Drops the reference the page was created with, leaving the one QueryInterface gave the caller;
  // when that query fails, this release ends the page.
  page->Release();
  return hr;
}
