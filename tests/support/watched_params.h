// A stand-in for a plug-in object as a page meets it: it answers IMediaParams by passing
// each call to a real plug-in's and noting which indices GetParam was asked for, and it
// answers IParamEditNotify (with the plug-in's own sink) only when told to. Tests see from
// it the order in which a page reads values, and what a page does without a sink.
#pragma once

#include <vector>

#include "platform/com_ptr.h"
#include "platform/host_interfaces.h"
#include "platform/media_params.h"
#include "platform/ref_count.h"

class WatchedParams final : public IMediaParams, public IParamEditNotify {
 public:
  // One reference for the caller.
  WatchedParams(IUnknown* plugin, bool offerSink);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.Increment(); }
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE GetParam(DWORD index, MP_DATA* value) override;
  HRESULT STDMETHODCALLTYPE SetParam(DWORD index, MP_DATA value) override { return params_->SetParam(index, value); }
  HRESULT STDMETHODCALLTYPE AddEnvelope(DWORD index, DWORD count, const EnvelopeSegment* segments) override {
    return params_->AddEnvelope(index, count, segments);
  }
  HRESULT STDMETHODCALLTYPE FlushEnvelope(DWORD index, std::int64_t start, std::int64_t end) override {
    return params_->FlushEnvelope(index, start, end);
  }
  HRESULT STDMETHODCALLTYPE SetTimeFormat(GUID format, MP_TIMEDATA data) override {
    return params_->SetTimeFormat(format, data);
  }

  HRESULT STDMETHODCALLTYPE BeginEdit(const DWORD* indices, DWORD count) override {
    return sink_->BeginEdit(indices, count);
  }
  HRESULT STDMETHODCALLTYPE ValuesChanged(const DWORD* indices, DWORD count, const float* values) override {
    return sink_->ValuesChanged(indices, count, values);
  }
  HRESULT STDMETHODCALLTYPE EndEdit(const DWORD* indices, DWORD count) override {
    return sink_->EndEdit(indices, count);
  }

  // The object as a host hands it to a page.
  IUnknown* Unknown() { return static_cast<IMediaParams*>(this); }

  // Every index GetParam was asked for, in order.
  std::vector<DWORD> reads;

 private:
  ~WatchedParams() = default;

  RefCount refs_;
  ComPtr<IMediaParams> params_;
  ComPtr<IParamEditNotify> sink_;
  const bool offerSink_;
};
