// A parameter automation whose GetParam also answers a few indices past the slots with results
// that are not parameter values: what an effect hands its page through the host's
// interface (a status word, or where a record lives). The indices past the results are
// refused (E_INVALIDARG), SetParam takes the slots only, and GetParamCount still counts the
// published slots.
//
// A result is four bytes, the size of GetParam's destination, and this class alone writes
// them: whatever an effect answers, nothing is ever written past the caller's float. Where
// the platform handed out a 32-bit address, a 64-bit build cannot, so the page reaches the
// record through the effect's own typed accessor instead.
#pragma once

#include <cstdint>
#include <new>
#include <optional>

#include "framework/param_automation.h"

class ResultsAutomation : public ParamAutomation {
 public:
  // any thread, lock-free: the slots as ParamAutomation answers them, then the results.
  HRESULT STDMETHODCALLTYPE GetParam(DWORD index, MP_DATA* value) final;

 protected:
  // `resultCount` indices follow the slots. `nullRefused`: a missing destination is refused
  // (E_POINTER) for the results as for the slots; otherwise a result succeeds without one.
  ResultsAutomation(IUnknown* filter, const ParamTable& table, std::uint32_t resultCount, bool nullRefused);

  // any thread, lock-free: the four bytes of result `result` (0 for the first index past
  // the slots), or none to leave the destination as it is.
  virtual std::optional<std::uint32_t> Result(std::uint32_t result) const = 0;

  // The AutomationMaker of a derived automation (which names ResultsAutomation its friend): one
  // reference for the caller, none when memory runs out.
  template <class Derived>
  static ParamAutomation* Make(IUnknown* filter, const ParamTable& table) {
    try {
      return new Derived(filter, table);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }

 private:
  const std::uint32_t resultCount_;
  const bool nullRefused_;
};
