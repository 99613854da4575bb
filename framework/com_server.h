// A plug-in library as an in-process COM server: two creatable classes (the effect filter
// and its property page), class factories, the unload check, and registration. Each
// library's library.cpp names its classes and exports the four entry points with
// VANTREL_LIBRARY_EXPORTS.
#pragma once

#include <new>

#include "framework/effect_filter.h"
#include "framework/filter_class.h"
#include "framework/placeholder_page.h"
#include "platform/calling_convention.h"
#include "platform/unknown.h"

// Makes one object and hands out the requested interface.
using ObjectCreator = HRESULT (*)(REFIID iid, void** object);

// The library's class table: entry 0 the filter (with setup data), entry 1 its page.
struct ClassTable {
  const FilterClass& filter;
  ObjectCreator createFilter;
  ObjectCreator createPage;
};

HRESULT ServerGetClassObject(const ClassTable& table, REFCLSID clsid, REFIID iid, void** object);
HRESULT ServerCanUnloadNow();
HRESULT ServerRegister(const ClassTable& table);
HRESULT ServerUnregister(const ClassTable& table);

// An effect, created and asked for `iid`.
template <class Effect>
HRESULT CreateEffectObject(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  Effect* effect = nullptr;
  if (const HRESULT hr = CreateEffectFilter(&effect); FAILED(hr)) return hr;
  const HRESULT hr = effect->QueryInterface(iid, object);
  effect->Release();
  return hr;
}

// The page a library serves: its own, or the placeholder where this build has no page
// toolkit (the argument is then not even named, so the page need not be built).
#if VT_PAGES
#define VANTREL_PAGE(create) (create)
#else
#define VANTREL_PAGE(create) (&CreatePlaceholderPage)
#endif

// On Windows the module definition file (plugin_exports.def) names the exports.
#if defined(_WIN32)
#define VANTREL_EXPORT extern "C"
#else
#define VANTREL_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// The four exports of a plug-in library, over its class table.
#define VANTREL_LIBRARY_EXPORTS(table)                                                                    \
  VANTREL_EXPORT HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) { \
    return ServerGetClassObject(table, clsid, iid, object);                                               \
  }                                                                                                       \
  VANTREL_EXPORT HRESULT STDMETHODCALLTYPE DllCanUnloadNow() { return ServerCanUnloadNow(); }             \
  VANTREL_EXPORT HRESULT STDMETHODCALLTYPE DllRegisterServer() { return ServerRegister(table); }          \
  VANTREL_EXPORT HRESULT STDMETHODCALLTYPE DllUnregisterServer() { return ServerUnregister(table); }
