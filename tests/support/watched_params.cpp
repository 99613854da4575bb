/*
 * Passes every IMediaParams and IParamEditNotify call on to the plug-in's own interfaces, fetched
 * once in the constructor, while GetParam also records each index it is asked for in reads.
 */
#include "tests/support/watched_params.h"

WatchedParams::WatchedParams(IUnknown* plugin, bool offerSink) : offerSink_(offerSink) {
  plugin->QueryInterface(IID_IMediaParams, params_.PutVoid());
  plugin->QueryInterface(IID_IParamEditNotify, sink_.PutVoid());
}

HRESULT WatchedParams::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // IUnknown answers with the IMediaParams base, so both queries return the same pointer, as COM
  // identity requires.
  if (iid == IID_IUnknown || iid == IID_IMediaParams) {
    *object = static_cast<IMediaParams*>(this);
  } else if (iid == IID_IParamEditNotify && offerSink_) {
    *object = static_cast<IParamEditNotify*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG WatchedParams::Release() {
  const ULONG left = refs_.Decrement();
  if (left == 0) delete this;
  return left;
}

HRESULT WatchedParams::GetParam(DWORD index, MP_DATA* value) {
  reads.push_back(index);
  return params_->GetParam(index, value);
}
