/*
 * Answers the two results that follow the slots and converts the status word to and from float
 * without changing its bits.
 */
#include "framework/status_slot_automation.h"

#include <bit>

namespace {
// The results past the slots, in index order.
enum : std::uint32_t { kNothing, kSlotBytes, kResultCount };
}  // namespace

// Passing false means a missing destination succeeds for both results instead of being refused.
StatusSlotAutomation::StatusSlotAutomation(IUnknown* filter, const ParamTable& table)
    : ResultsAutomation(filter, table, kResultCount, false) {}

std::optional<std::uint32_t> StatusSlotAutomation::Result(std::uint32_t result) const {
  // Result 1 hands back the slot's current bits; result 0 gives nothing, so GetParam writes
  // nothing for it.
  if (result == kSlotBytes) return ReadStatus();
  return std::nullopt;
}

void StatusSlotAutomation::WriteStatusFloat(float value) { WriteStatus(std::bit_cast<std::uint32_t>(value)); }

float StatusSlotAutomation::ReadStatusFloat() const { return std::bit_cast<float>(ReadStatus()); }
