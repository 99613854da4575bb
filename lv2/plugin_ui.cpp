#include "lv2/plugin_ui.h"

#include <filesystem>
#include <string>

#include "hosting/host_error.h"

namespace {
std::string LibraryName(const BridgedPlugin& plugin) {
  return std::filesystem::path(plugin.Module().Path()).stem().string();
}
}  // namespace

PluginUi::PluginUi(BridgeInstance& instance, const PluginUiHost& host)
    : sink_(ComPtr<UiEditSink>::Adopt(new UiEditSink(instance.plugin.Layout(), host.write, host.controller, host.touch))),
      page_(instance.plugin.Module(), instance.plugin.Filter(), LibraryName(instance.plugin)) {
  std::string error;
  window_ = forms::EmbeddedWindow::Open(page_.Dialog(), host.parent, host.scale, &error);
  if (!window_) throw HostError(kExitProcessing, LibraryName(instance.plugin) + ": its page cannot be shown: " + error);
  // A plug-in without edit notifications still shows its page; the host then learns of
  // edits only when it reads the ports back.
  editHost_ = ComPtr<IBaseFilter>(instance.plugin.Filter()).As<IParamEditNotifyHost>(IID_IParamEditNotifyHost);
  if (editHost_) editHost_->SetEditNotify(sink_.Get());
}

PluginUi::~PluginUi() {
  sink_->Detach();
  if (editHost_) editHost_->SetEditNotify(nullptr);
}
