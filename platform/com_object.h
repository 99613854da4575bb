// The IUnknown part of an object that offers one interface: answers IUnknown and that
// interface, counts its references atomically, counts itself as a live object of the
// module, and deletes itself with its last reference.
#pragma once

#include "platform/module_objects.h"
#include "platform/ref_count.h"
#include "platform/unknown.h"

template <class Interface, const IID& kIid>
class ComObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid != IID_IUnknown && iid != kIid) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.Increment(); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = refs_.Decrement();
    if (left == 0) delete this;
    return left;
  }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;

 private:
  ModuleObject counted_;
  RefCount refs_;
};
