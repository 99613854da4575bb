// Saved settings: a fixed-width version field, then the effect's parameter data (the slot
// count and one index/host-value pair per slot). Envelopes are not saved.
#include "framework/effect_filter.h"
#include "framework/stream_io.h"

HRESULT EffectFilter::GetClassID(CLSID* clsid) { return BaseFilter::GetClassID(clsid); }

// S_OK means unsaved changes; dirty_ is atomic and is read without taking the filter lock.
HRESULT EffectFilter::IsDirty() { return dirty_.load() ? S_OK : S_FALSE; }

HRESULT EffectFilter::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  std::int32_t version = 0;
  if (const HRESULT hr = ReadVersionField(stream, &version); FAILED(hr)) return hr;
  // The version is read outside the lock; the lock covers storing it and applying the parameters.
  FilterLockGuard guard(Lock());
  loadedVersion_ = version;
  return LoadParams(stream);
}

HRESULT EffectFilter::Save(IStream* stream, BOOL clearDirty) {
  if (!stream) return E_POINTER;
  if (const HRESULT hr = WriteVersionField(stream, 0); FAILED(hr)) return hr;
  FilterLockGuard guard(Lock());
  const HRESULT hr = SaveParams(stream);
  // The flag changes only after all data is written; with clearDirty FALSE the filter is marked
  // dirty instead.
  if (SUCCEEDED(hr)) dirty_.store(!clearDirty);
  return hr;
}

HRESULT EffectFilter::GetSizeMax(std::uint64_t* size) {
  if (!size) return E_POINTER;
  *size = 24 + std::uint64_t{ParamDataSize()};
  return S_OK;
}

std::uint32_t EffectFilter::ParamDataSize() const { return 4 + 8 * automation_->SlotCount(); }

HRESULT EffectFilter::SaveParams(IStream* stream) {
  VT_FILTER_LOCK_HELD(Lock());
  const auto count = static_cast<std::int32_t>(automation_->SlotCount());
  if (FAILED(WriteExact(stream, &count, 4))) return E_FAIL;
  for (std::int32_t index = 0; index < count; ++index) {
    float value = 0.0f;
    automation_->GetParam(static_cast<DWORD>(index), &value);
    // Each pair is a 4-byte index and a 4-byte host value, in index order; any failed write gives
    // E_FAIL.
    if (FAILED(WriteExact(stream, &index, 4)) || FAILED(WriteExact(stream, &value, 4))) return E_FAIL;
  }
  return S_OK;
}

HRESULT EffectFilter::LoadParams(IStream* stream) {
  VT_FILTER_LOCK_HELD(Lock());
  std::int32_t count = 0;
  if (FAILED(ReadExact(stream, &count, 4))) return E_FAIL;
  // A negative count loads nothing; a stream with fewer pairs than counted fails with E_FAIL after
  // the earlier pairs were already applied.
  for (std::int32_t pair = 0; pair < count; ++pair) {
    std::uint32_t index = 0;
    float value = 0.0f;
    if (FAILED(ReadExact(stream, &index, 4)) || FAILED(ReadExact(stream, &value, 4))) return E_FAIL;
    automation_->SetParam(index, value);  // a bad index is refused and the load goes on
  }
  return S_OK;
}
