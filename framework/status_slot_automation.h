// The status slot: four bytes in the parameter automation through which an effect hands the
// page one value per processed call (the vinyl's force-limit flag in its first byte, the
// resampler's stream rate as a float).
//
// Two results follow the slots: the first succeeds and writes nothing; the second, which
// hands a page the slot itself, writes a copy of the slot's four bytes (an address would not
// fit the 4-byte result on a 64-bit build). Neither refuses a missing destination. Pages
// read the slot through ReadStatus. The slot is all zero until the first processed call
// writes it.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/results_automation.h"

class StatusSlotAutomation final : public ResultsAutomation {
 public:
  // An AutomationMaker: the automation of an effect with a status slot.
  static ParamAutomation* Create(IUnknown* filter, const ParamTable& table) {
    return Make<StatusSlotAutomation>(filter, table);
  }

  // streaming thread, lock-free: the effect's report of the last processed call.
  void WriteStatus(std::uint32_t bits) { status_.store(bits, std::memory_order_relaxed); }
  void WriteStatusFloat(float value);
  // page thread, lock-free.
  std::uint32_t ReadStatus() const { return status_.load(std::memory_order_relaxed); }
  float ReadStatusFloat() const;

 private:
  friend class ResultsAutomation;
  StatusSlotAutomation(IUnknown* filter, const ParamTable& table);

  std::optional<std::uint32_t> Result(std::uint32_t result) const override;

  std::atomic<std::uint32_t> status_{0};
};
