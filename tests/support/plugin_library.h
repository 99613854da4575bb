// A plug-in library loaded as a host loads it: by path, reached only through its exports.
#pragma once

#include <string>

#include "platform/com_ptr.h"
#include "platform/unknown.h"

class PluginLibrary {
 public:
  using GetClassObjectFunction = HRESULT (*)(REFCLSID, REFIID, void**);
  using PlainFunction = HRESULT (*)();

  // `name` is a library in the build's plug-in folder ("VtEncoder") or a path.
  explicit PluginLibrary(const std::string& name);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  bool Loaded() const { return handle_ != nullptr; }
  const std::string& Path() const { return path_; }
  const std::string& LoadError() const { return error_; }

  HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object) const { return getClassObject_(clsid, iid, object); }
  HRESULT CanUnloadNow() const { return canUnloadNow_(); }
  HRESULT RegisterServer() const { return registerServer_(); }
  HRESULT UnregisterServer() const { return unregisterServer_(); }

  // A new object of `clsid` through its class factory, asked for `iid`.
  HRESULT Create(REFCLSID clsid, REFIID iid, void** object) const;

  static std::string PluginPath(const std::string& library);

 private:
  std::string path_;
  std::string error_;
  void* handle_ = nullptr;
  GetClassObjectFunction getClassObject_ = nullptr;
  PlainFunction canUnloadNow_ = nullptr;
  PlainFunction registerServer_ = nullptr;
  PlainFunction unregisterServer_ = nullptr;
};
