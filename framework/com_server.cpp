/*
 * Serves a plug-in library's two classes through its ClassTable. A class factory wraps one creator
 * function, and the class-object lookup picks that creator by class id. The unload check reads the
 * module-wide object and lock counters. Registration writes both classes, the filter mapper entry,
 * the filter's own setup data and a key in the host's list, and unregistration removes them again.
 */
#include "framework/com_server.h"

#include <cstring>
#include <string>

#include "framework/filter_registration.h"
#include "platform/com_object.h"
#include "platform/com_ptr.h"
#include "platform/filter_interfaces.h"
#include "platform/module_objects.h"
#include "platform/module_path.h"

namespace {
// The destructor is private, so outside code cannot delete a factory directly and must go through
// its reference count.
class ClassFactory final : public ComObject<IClassFactory, IID_IClassFactory> {
 public:
  explicit ClassFactory(ObjectCreator create) : create_(create) {}

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Aggregation is refused, so every object made here stands alone.
    if (outer) return CLASS_E_NOAGGREGATION;
    return create_(iid, object);
  }
  // Moves the module lock count that ServerCanUnloadNow reads, so a locked server reports S_FALSE.
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock) {
      module_objects::serverLocks.fetch_add(1);
    } else {
      module_objects::serverLocks.fetch_sub(1);
    }
    return S_OK;
  }

 private:
  ~ClassFactory() override = default;

  const ObjectCreator create_;
};

std::string HostListKey(const ClassTable& table, const CLSID& clsid) {
  return table.filter.hostListKey + FormatGuid(clsid);
}
}  // namespace

HRESULT ServerGetClassObject(const ClassTable& table, REFCLSID clsid, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
  ObjectCreator create = nullptr;
  if (clsid == table.filter.filterClsid) create = table.createFilter;
  if (clsid == table.filter.pageClsid) create = table.createPage;
  if (!create) return CLASS_E_CLASSNOTAVAILABLE;
  // The nothrow new turns an allocation failure into E_OUTOFMEMORY instead of an exception
  // crossing the COM boundary.
  auto* factory = new (std::nothrow) ClassFactory(create);
  if (!factory) return E_OUTOFMEMORY;
  *object = static_cast<IClassFactory*>(factory);
  return S_OK;
}

HRESULT ServerCanUnloadNow() {
  // Unloadable only when no module object is alive and no LockServer(TRUE) is outstanding.
  const bool idle = module_objects::liveObjects.load() == 0 && module_objects::serverLocks.load() == 0;
  return idle ? S_OK : S_FALSE;
}

HRESULT ServerRegister(const ClassTable& table) {
  const FilterClass& filter = table.filter;
  const std::string library = ThisModulePath();
  // Without the module's own path no class can point at it, so nothing is registered.
  if (library.empty()) return E_FAIL;
  HRESULT hr = RegisterClass(filter.filterClsid, filter.displayName, library.c_str());
  if (SUCCEEDED(hr)) hr = RegisterClass(filter.pageClsid, filter.pageName, library.c_str());
  if (SUCCEEDED(hr)) hr = RegisterWithFilterMapper(filter);
  // The first failure among the classes and the mapper entry is returned, and earlier successful
  // steps stay in place.
  if (FAILED(hr)) return hr;

  // The filter's own setup registration, then the host's list; failures here end the
  // registration quietly, as hosts expect.
  ComPtr<IAMovieSetup> setup;
  // The setup interface comes from a freshly created filter, its result is ignored, and the
  // reference is dropped before the registry work.
  if (SUCCEEDED(table.createFilter(IID_IAMovieSetup, setup.PutVoid())) && setup) setup->Register();
  setup.Reset();
  HKEY key = nullptr;
  // The key is hostListKey followed by the filter's class id as FormatGuid writes it.
  if (RegCreateKey(HKEY_CLASSES_ROOT, HostListKey(table, filter.filterClsid).c_str(), &key) != ERROR_SUCCESS) {
    return S_OK;
  }
  // Each value is written only if the one before succeeded, and the key is closed in every case.
  if (RegSetValue(key, "Description", filter.displayName) == ERROR_SUCCESS &&
      RegSetValue(key, "HelpFilePath", "") == ERROR_SUCCESS) {
    RegSetValue(key, "HelpFileTopic", "");
  }
  RegCloseKey(key);
  return S_OK;
}

HRESULT ServerUnregister(const ClassTable& table) {
  const FilterClass& filter = table.filter;
  HRESULT hr = UnregisterFromFilterMapper(filter);
  if (SUCCEEDED(hr)) hr = UnregisterClass(filter.filterClsid);
  if (SUCCEEDED(hr)) hr = UnregisterClass(filter.pageClsid);
  if (FAILED(hr)) return hr;

  // Both classes are asked for IAMovieSetup, and each one's host-list key is deleted whether or
  // not that call worked.
  for (const auto& [clsid, create] : {std::pair{filter.filterClsid, table.createFilter},
                                      std::pair{filter.pageClsid, table.createPage}}) {
    ComPtr<IAMovieSetup> setup;
    if (SUCCEEDED(create(IID_IAMovieSetup, setup.PutVoid())) && setup) setup->Unregister();
    DeleteKeyTree(HKEY_CLASSES_ROOT, HostListKey(table, clsid).c_str());
  }
  // The host's list itself when this was its last entry, as registration created it.
  const std::string list(filter.hostListKey, std::strlen(filter.hostListKey) - 1);
  DeleteKeyIfEmpty(HKEY_CLASSES_ROOT, list.c_str());
  return S_OK;
}
