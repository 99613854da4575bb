// A filter with one pin (a host's source or sink), counted like any COM object.
#pragma once

#include "platform/base_filter.h"
#include "platform/ref_count.h"

class SinglePinFilter : public BaseFilter {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return QueryBaseInterface(iid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.Increment(); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = refs_.Decrement();
    if (left == 0) delete this;
    return left;
  }
  int PinCount() override { return 1; }

 protected:
  using BaseFilter::BaseFilter;

 private:
  RefCount refs_;
};
