/*
 * Loads a plug-in library with dlopen and resolves its four exported entry points at once. A
 * library lacking any one of them is closed again and counts as not loaded, with the reason kept
 * in error_. Create asks the exported class-object function for a class factory and has it make
 * the object.
 */
#include "tests/support/plugin_library.h"

#include <dlfcn.h>

std::string PluginLibrary::PluginPath(const std::string& library) {
  // A name holding a slash is a path and is used as given; "VtEncoder" becomes
  // VANTREL_PLUGIN_DIR/VtEncoder.so.
  if (library.find('/') != std::string::npos) return library;
  return std::string(VANTREL_PLUGIN_DIR) + "/" + library + ".so";
}

PluginLibrary::PluginLibrary(const std::string& name) : path_(PluginPath(name)) {
  // RTLD_NOW resolves every symbol now, so a library with unresolved symbols fails here rather
  // than at a later call.
  handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    error_ = dlerror();
    return;
  }
  getClassObject_ = reinterpret_cast<GetClassObjectFunction>(dlsym(handle_, "DllGetClassObject"));
  canUnloadNow_ = reinterpret_cast<PlainFunction>(dlsym(handle_, "DllCanUnloadNow"));
  registerServer_ = reinterpret_cast<PlainFunction>(dlsym(handle_, "DllRegisterServer"));
  unregisterServer_ = reinterpret_cast<PlainFunction>(dlsym(handle_, "DllUnregisterServer"));
  if (!getClassObject_ || !canUnloadNow_ || !registerServer_ || !unregisterServer_) {
    error_ = path_ + ": an entry point is missing";
    dlclose(handle_);
    handle_ = nullptr;
  }
}

PluginLibrary::~PluginLibrary() {
  if (handle_) dlclose(handle_);
}

HRESULT PluginLibrary::Create(REFCLSID clsid, REFIID iid, void** object) const {
  ComPtr<IClassFactory> factory;
  if (const HRESULT hr = GetClassObject(clsid, IID_IClassFactory, factory.PutVoid()); FAILED(hr)) return hr;
  return factory->CreateInstance(nullptr, iid, object);
}
