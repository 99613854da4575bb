#include "tapedelay/tape_delay_automation.h"

#include <cmath>
#include <new>

#include "tapedelay/params.h"

ParamAutomation* TapeDelayAutomation::Create(IUnknown* filter, const ParamTable& table) {
  try {
    return new TapeDelayAutomation(filter, table);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

DWORD TapeDelayAutomation::LinkedPartner(DWORD index) {
  MP_DATA link = 0;
  if (FAILED(GetParam(tapedelay::kLink, &link)) || !(link >= 0.5f)) return index;
  using namespace tapedelay;
  switch (index) {
    case kDelayL: return kDelayR;
    case kDelayR: return kDelayL;
    case kFeedbkL: return kFeedbkR;
    case kFeedbkR: return kFeedbkL;
    case kXfeedL: return kXfeedR;
    case kXfeedR: return kXfeedL;
    case kMixL: return kMixR;
    case kMixR: return kMixL;
    default: return index;
  }
}

HRESULT TapeDelayAutomation::SetParam(DWORD index, MP_DATA value) {
  if (index >= SlotCount()) return E_INVALIDARG;
  if (index == tapedelay::kTempo) return SetTempo(value);
  // The partner first, with the plain set, so that it does not mirror back.
  if (const DWORD partner = LinkedPartner(index); partner != index) ParamAutomation::SetParam(partner, value);
  return ParamAutomation::SetParam(index, value);
}

HRESULT TapeDelayAutomation::SetTempo(MP_DATA tempo) {
  MP_DATA mode = 0;
  GetParam(tapedelay::kTempoSync, &mode);
  // A tempo of 0 or below (or not a number) would make an infinite or negative beat: the
  // delays are left as they are, and only the Tempo slot takes the value.
  const bool synced = !std::isnan(mode) && std::trunc(mode) != 0.0f;
  if (synced && tempo > 0.0f) {
    // One beat in tenths of a millisecond, in single precision, not clamped to the range.
    const float beat = 6000000.0f / tempo;
    SetParam(tapedelay::kDelayL, beat);
    SetParam(tapedelay::kDelayR, beat);
  }
  return ParamAutomation::SetParam(tapedelay::kTempo, tempo);
}

HRESULT TapeDelayAutomation::AddEnvelope(DWORD index, DWORD count, const EnvelopeSegment* segments) {
  // All parameters at once, and Link itself, are never mirrored.
  if (index == kAllParams || index == tapedelay::kLink || index >= SlotCount()) {
    return ParamAutomation::AddEnvelope(index, count, segments);
  }
  if (const DWORD partner = LinkedPartner(index); partner != index) {
    if (const HRESULT hr = ParamAutomation::AddEnvelope(partner, count, segments); FAILED(hr)) return hr;
  }
  return ParamAutomation::AddEnvelope(index, count, segments);
}
