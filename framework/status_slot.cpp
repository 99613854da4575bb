/*
 * Answers GetParam's results past the slots from the status word: the second result gives the
 * word's bits and the first gives nothing. The float accessors reinterpret those same four bytes.
 */
#include "framework/status_slot.h"

#include <bit>

namespace {
// The results past the slots, in index order.
enum : std::uint32_t { kNothing, kSlotBytes, kResultCount };
}  // namespace

StatusSlotParams::StatusSlotParams(IUnknown* filter, const ParamTable& table)
    : ParamResults(filter, table, kResultCount, false) {}

std::optional<std::uint32_t> StatusSlotParams::Result(std::uint32_t result) const {
  // The first result and any other index give nothing, which leaves the destination untouched.
  if (result == kSlotBytes) return ReadStatus();
  return std::nullopt;
}

// bit_cast changes no bit in either direction.
void StatusSlotParams::WriteStatusFloat(float value) { WriteStatus(std::bit_cast<std::uint32_t>(value)); }

float StatusSlotParams::ReadStatusFloat() const { return std::bit_cast<float>(ReadStatus()); }
