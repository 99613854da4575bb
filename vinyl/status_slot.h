// The status slot: four bytes in the parameter engine through which an effect hands the
// page one value per processed call (the vinyl's force-limit flag in its first byte, the
// resampler's stream rate as a float). Shared by the vinyl and the resampler.
//
// GetParam answers two indices past the slots: the first succeeds and writes nothing; the
// second, which hands a page the slot itself, writes a copy of the slot's four bytes into
// the result (an address would not fit the 4-byte result on a 64-bit build, and nothing
// here may write more than the result holds). A null result is checked for the slots only.
// Pages read the slot through ReadStatus. The slot is all zero until the first processed
// call writes it.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/param_automation.h"

class StatusSlotParams final : public ParamAutomation {
 public:
  // An EngineMaker: the engine of an effect with a status slot.
  static ParamAutomation* Create(IUnknown* filter, const ParamTable& table);

  HRESULT GetParam(DWORD index, MP_DATA* value) override;
  // Only the slots take values; the two indices past them do not.
  HRESULT SetParam(DWORD index, MP_DATA value) override;

  // streaming thread, lock-free: the effect's report of the last processed call.
  void WriteStatus(std::uint32_t bits) { status_.store(bits, std::memory_order_relaxed); }
  void WriteStatusFloat(float value);
  // page thread, lock-free.
  std::uint32_t ReadStatus() const { return status_.load(std::memory_order_relaxed); }
  float ReadStatusFloat() const;

 private:
  using ParamAutomation::ParamAutomation;

  std::atomic<std::uint32_t> status_{0};
};
