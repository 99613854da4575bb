/*
 * Implements the page site and the page host. The constructor finds the filter's first page class,
 * creates the page from the plug-in's library, gives it the site and the filter, reads its title
 * and activates it into the frame. It throws HostError at the first refusal. The destructor undoes
 * the activation, the objects and the site in reverse order.
 */
#include "hosting/page_host.h"

#include "hosting/host_error.h"
#include "hosting/plugin_params.h"
#include "platform/task_memory.h"

HRESULT HostPageSite::OnStatusChange(DWORD flags) {
  // Only the dirty flag is kept, and it stays set once seen.
  if (flags & PROPPAGESTATUS_DIRTY) modified_ = true;
  return S_OK;
}

HRESULT HostPageSite::GetLocaleID(DWORD* locale) {
  if (!locale) return E_POINTER;
  *locale = 0x0409;  // the pages' texts are English
  return S_OK;
}

HRESULT HostPageSite::GetPageContainer(IUnknown** container) {
  if (container) *container = nullptr;
  return E_NOTIMPL;
}

HRESULT HostPageSite::TranslateAccelerator(void*) { return S_FALSE; }

namespace {
// The first page class the filter names.
CLSID PageClass(IBaseFilter* filter, const std::string& name) {
  ComPtr<ISpecifyPropertyPages> pages;
  if (filter) filter->QueryInterface(IID_ISpecifyPropertyPages, pages.PutVoid());
  CAUUID list{0, nullptr};
  Check(pages ? pages->GetPages(&list) : E_NOINTERFACE, name, "it names no property page");
  const bool any = list.cElems > 0 && list.pElems;
  const CLSID clsid = any ? list.pElems[0] : CLSID{};
  // The array from GetPages is freed here whether or not it has entries; a list with no entries is
  // refused after that.
  CoTaskMemFree(list.pElems);
  if (!any) throw HostError(kExitProcessing, name + ": it names no property page");
  return clsid;
}
}  // namespace

PageHost::PageHost(LoadedPlugin& plugin) : PageHost(*plugin.module, plugin.filter.Get(), plugin.entry.displayName) {}

PageHost::PageHost(const PluginModule& module, IBaseFilter* filter, const std::string& name)
    : site_(ComPtr<HostPageSite>::Adopt(new HostPageSite())) {
  const CLSID pageClass = PageClass(filter, name);
  Check(module.CreateInstance(pageClass, IID_IPropertyPage, page_.PutVoid()), name,
        "its property page could not be created");
  Check(page_->SetPageSite(site_.Get()), name, "its property page refused the host's frame");
  IUnknown* objects[] = {filter};
  Check(page_->SetObjects(1, objects), name, "its property page refused the plug-in");
  PROPPAGEINFO info{sizeof(PROPPAGEINFO), nullptr, {0, 0}, nullptr, nullptr, 0};
  if (SUCCEEDED(page_->GetPageInfo(&info))) {
    if (info.pszTitle) title_ = Narrow(info.pszTitle);
    // The page's three strings are task memory and are freed whether or not a title was taken.
    CoTaskMemFree(info.pszTitle);
    CoTaskMemFree(info.pszDocString);
    CoTaskMemFree(info.pszHelpFile);
  }
  // A page that gives no title takes the plug-in name as its caption.
  if (title_.empty()) title_ = name;
  Check(page_->Activate(&frame_, nullptr, 0), name, "its property page could not be shown");
  if (!frame_.Shown()) {
    // A page that activated without showing a dialog is deactivated before the throw, because the
    // destructor never runs for a constructor that throws.
    page_->Deactivate();
    throw HostError(kExitProcessing, name + ": its property page showed no dialog");
  }
}

PageHost::~PageHost() {
  page_->Deactivate();
  page_->SetObjects(0, nullptr);
  page_->SetPageSite(nullptr);
}
