// A plug-in library loaded into the host: its four entry points, and the check that no
// object of it is left before it is unloaded.
#pragma once

#include <memory>
#include <string>

#include "platform/unknown.h"

class PluginModule {
 public:
  // Loads `path`; throws HostError naming the library when it cannot.
  explicit PluginModule(const std::string& path);
  // Unloads only when the library says nothing of it is alive; a library that still has
  // objects stays loaded (unloading it would pull code from under them).
  ~PluginModule();
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;

  const std::string& Path() const { return path_; }

  HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object) const;
  HRESULT CanUnloadNow() const;
  HRESULT RegisterServer() const;
  HRESULT UnregisterServer() const;
  // A new object through the class's factory.
  HRESULT CreateInstance(REFCLSID clsid, REFIID iid, void** object) const;

 private:
  using GetClassObjectFunction = HRESULT(STDMETHODCALLTYPE*)(REFCLSID, REFIID, void**);
  using PlainFunction = HRESULT(STDMETHODCALLTYPE*)();

  std::string path_;
  void* handle_ = nullptr;
  GetClassObjectFunction getClassObject_ = nullptr;
  PlainFunction canUnloadNow_ = nullptr;
  PlainFunction registerServer_ = nullptr;
  PlainFunction unregisterServer_ = nullptr;
};
