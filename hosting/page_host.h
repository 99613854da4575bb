// A plug-in's property page hosted as a host's page frame does: the page object created
// through the plug-in library's class factory (the class the filter names in GetPages),
// given a site, handed the filter, and activated into a frame whose dialog the host draws
// or shows. Deactivated and released with the host.
#pragma once

#include <string>

#include "forms/page_frame.h"
#include "hosting/loaded_plugin.h"
#include "platform/com_object.h"
#include "platform/host_interfaces.h"

// The frame's side: remembers that the page reported unapplied changes.
class HostPageSite final : public ComObject<IPropertyPageSite, IID_IPropertyPageSite> {
 public:
  HRESULT STDMETHODCALLTYPE OnStatusChange(DWORD flags) override;
  HRESULT STDMETHODCALLTYPE GetLocaleID(DWORD* locale) override;
  HRESULT STDMETHODCALLTYPE GetPageContainer(IUnknown** container) override;
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(void* message) override;

  bool Modified() const { return modified_; }

 private:
  ~HostPageSite() override = default;
  bool modified_ = false;
};

class PageHost {
 public:
  // Throws HostError naming the plug-in when it has no page or the page refuses.
  explicit PageHost(LoadedPlugin& plugin);
  // The page of `filter`, created from `module` (the filter's library); `name` names the
  // plug-in in errors and is the caption when the page gives none.
  PageHost(const PluginModule& module, IBaseFilter* filter, const std::string& name);
  ~PageHost();
  PageHost(const PageHost&) = delete;
  PageHost& operator=(const PageHost&) = delete;

  forms::Dialog& Dialog() const { return *frame_.Shown(); }
  // The page's caption (its library's name).
  const std::string& Title() const { return title_; }
  bool Modified() const { return site_->Modified(); }

 private:
  ComPtr<IPropertyPage> page_;
  ComPtr<HostPageSite> site_;
  forms::PageFrame frame_;
  std::string title_;
};
