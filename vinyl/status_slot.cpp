/*
 * Engine of an effect with a status slot: indices below SlotCount go to the base engine, and the
 * two just past them are answered here. The slot travels as raw bits, so float helpers only
 * reinterpret it.
 */
#include "vinyl/status_slot.h"

#include <bit>
#include <cstring>
#include <new>

// A failed allocation yields null rather than letting std::bad_alloc escape.
ParamAutomation* StatusSlotParams::Create(IUnknown* filter, const ParamTable& table) {
  try {
    return new StatusSlotParams(filter, table);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

HRESULT StatusSlotParams::GetParam(DWORD index, MP_DATA* value) {
  const DWORD slots = SlotCount();
  if (index < slots) return ParamAutomation::GetParam(index, value);
  if (index == slots) return S_OK;
  // With four slots, index 4 succeeds writing nothing, and index 5 (the page's kStatusSlotResult)
  // copies the slot's bits unconverted into the float result.
  if (index == slots + 1) {
    if (value) {
      const std::uint32_t bits = ReadStatus();
      static_assert(sizeof bits == sizeof *value);
      std::memcpy(value, &bits, sizeof bits);
    }
    return S_OK;
  }
  return E_INVALIDARG;
}

HRESULT StatusSlotParams::SetParam(DWORD index, MP_DATA value) {
  // Refuses the two readable indices past the slots too.
  if (index >= SlotCount()) return E_INVALIDARG;
  return ParamAutomation::SetParam(index, value);
}

// bit_cast keeps every bit, so ReadStatusFloat returns exactly this value.
void StatusSlotParams::WriteStatusFloat(float value) { WriteStatus(std::bit_cast<std::uint32_t>(value)); }

float StatusSlotParams::ReadStatusFloat() const { return std::bit_cast<float>(ReadStatus()); }
