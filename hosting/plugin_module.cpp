/*
 * Wraps a library opened with dlopen and calls its four exported entry points through function
 * pointers resolved once at load. CreateInstance goes through the class factory. The destructor
 * unloads the library only when it reports that it can be unloaded.
 */
#include "hosting/plugin_module.h"

#include <dlfcn.h>

#include "hosting/host_error.h"
#include "platform/com_ptr.h"

PluginModule::PluginModule(const std::string& path) : path_(path) {
  // RTLD_NOW resolves every symbol at load, so a missing dependency fails here rather than during
  // a run. RTLD_LOCAL keeps its symbols from other libraries.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* reason = dlerror();
    throw HostError(kExitBadInput, path + ": cannot load the library (" + (reason ? reason : "unknown reason") + ")");
  }
  getClassObject_ = reinterpret_cast<GetClassObjectFunction>(dlsym(handle_, "DllGetClassObject"));
  canUnloadNow_ = reinterpret_cast<PlainFunction>(dlsym(handle_, "DllCanUnloadNow"));
  registerServer_ = reinterpret_cast<PlainFunction>(dlsym(handle_, "DllRegisterServer"));
  unregisterServer_ = reinterpret_cast<PlainFunction>(dlsym(handle_, "DllUnregisterServer"));
  // All four entry points are required. The handle is closed here because the destructor does not
  // run when the constructor throws.
  if (!getClassObject_ || !canUnloadNow_ || !registerServer_ || !unregisterServer_) {
    dlclose(handle_);
    throw HostError(kExitBadInput, path + ": not a plug-in library (an entry point is missing)");
  }
}

PluginModule::~PluginModule() {
  if (canUnloadNow_() == S_OK) dlclose(handle_);
}

HRESULT PluginModule::GetClassObject(REFCLSID clsid, REFIID iid, void** object) const {
  return getClassObject_(clsid, iid, object);
}

HRESULT PluginModule::CanUnloadNow() const { return canUnloadNow_(); }
HRESULT PluginModule::RegisterServer() const { return registerServer_(); }
HRESULT PluginModule::UnregisterServer() const { return unregisterServer_(); }

HRESULT PluginModule::CreateInstance(REFCLSID clsid, REFIID iid, void** object) const {
  ComPtr<IClassFactory> factory;
  if (const HRESULT hr = GetClassObject(clsid, IID_IClassFactory, factory.PutVoid()); FAILED(hr)) return hr;
  // A null outer object means the new object is not aggregated. The factory is released when
  // `factory` goes out of scope.
  return factory->CreateInstance(nullptr, iid, object);
}
