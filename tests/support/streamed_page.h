// A library of the build as a host meets it: loaded by path, its filter streamed between
// a source and a sink, and its page made by the library's own class factory (through
// DllGetClassObject) and shown over that filter. Needs VANTREL_PLUGIN_DIR.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "hosting/plugin_module.h"
#include "tests/support/page_rig.h"
#include "tests/support/plugin_rig.h"

class StreamedPage {
 public:
  // `library` by name ("VtCrackle"), streamed as float stereo at `rate`.
  StreamedPage(const std::string& library, const CLSID& pageClsid, std::uint32_t rate);
  ~StreamedPage();

  PluginRig& Stream() { return *stream_; }
  PageRig& Page() { return *page_; }

 private:
  PluginModule module_;  // the library the page object's code lives in
  std::unique_ptr<PluginRig> stream_;
  std::unique_ptr<PageRig> page_;  // released first
};
