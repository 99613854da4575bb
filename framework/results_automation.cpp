/*
 * Splits GetParam's indices in two: the slots, which ParamAutomation answers, and the results that
 * follow them, which the derived class supplies through Result and which only this method copies
 * into the caller's four bytes.
 */
#include "framework/results_automation.h"

#include <cstring>

ResultsAutomation::ResultsAutomation(IUnknown* filter, const ParamTable& table, std::uint32_t resultCount, bool nullRefused)
    : ParamAutomation(filter, table), resultCount_(resultCount), nullRefused_(nullRefused) {}

HRESULT ResultsAutomation::GetParam(DWORD index, MP_DATA* value) {
  const DWORD slots = SlotCount();
  if (index < slots) return ParamAutomation::GetParam(index, value);
  // The index is judged before the destination.
  if (index - slots >= resultCount_) return E_INVALIDARG;
  // Worked case with 3 slots and 2 results: index 4 with a null destination returns S_OK when
  // nullRefused_ is false and E_POINTER when it is true, while index 5 was already refused as
  // E_INVALIDARG.
  if (!value) return nullRefused_ ? E_POINTER : S_OK;
  // An empty optional leaves the caller's value as it was, and memcpy moves the bits without
  // reading them as a float.
  if (const std::optional<std::uint32_t> bits = Result(index - slots)) {
    static_assert(sizeof *bits == sizeof *value);
    std::memcpy(value, &*bits, sizeof *value);
  }
  return S_OK;
}
