#include "framework/placeholder_page.h"

#include <new>

#include "platform/module_objects.h"
#include "platform/ref_count.h"

namespace {
class PlaceholderPage final : public IPropertyPage {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid != IID_IUnknown && iid != IID_IPropertyPage) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<IPropertyPage*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return refs_.Increment(); }
  ULONG Release() override {
    const ULONG left = refs_.Decrement();
    if (left == 0) delete this;
    return left;
  }

  HRESULT SetPageSite(IPropertyPageSite*) override { return E_NOTIMPL; }
  HRESULT Activate(void*, const void*, BOOL) override { return E_NOTIMPL; }
  HRESULT Deactivate() override { return E_NOTIMPL; }
  HRESULT GetPageInfo(PROPPAGEINFO*) override { return E_NOTIMPL; }
  HRESULT SetObjects(ULONG, IUnknown**) override { return E_NOTIMPL; }
  HRESULT Show(std::uint32_t) override { return E_NOTIMPL; }
  HRESULT Move(const void*) override { return E_NOTIMPL; }
  HRESULT IsPageDirty() override { return E_NOTIMPL; }
  HRESULT Apply() override { return E_NOTIMPL; }
  HRESULT Help(const char16_t*) override { return E_NOTIMPL; }
  HRESULT TranslateAccelerator(void*) override { return E_NOTIMPL; }

 private:
  ~PlaceholderPage() = default;

  ModuleObject counted_;
  RefCount refs_;
};
}  // namespace

HRESULT CreatePlaceholderPage(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  auto* page = new (std::nothrow) PlaceholderPage();
  if (!page) return E_OUTOFMEMORY;
  const HRESULT hr = page->QueryInterface(iid, object);
  page->Release();
  return hr;
}
