/*
 * Looks up and updates the per-tag filters: Find only reads the map, while Apply makes the entry
 * through For and then changes just the field its command names.
 */
#include "instrument/source_filter.h"

namespace instrument {

SourceFilter* SourceFilters::Find(std::int32_t sourceTag) {
  const auto found = filters_.find(sourceTag);
  return found == filters_.end() ? nullptr : &found->second;
}

void SourceFilters::Apply(const FilterCommand& command) {
  SourceFilter& filter = For(command.sourceTag);
  const auto offset = static_cast<std::int8_t>(command.value);
  switch (command.command) {
    case 0: filter.forcedChannel = command.value; break;
    // Clears the masked bits, then ORs in the value; flags 0x09, mask 0x01 and value 0 give 0x08.
    case 1: filter.flags = static_cast<std::uint8_t>((filter.flags & ~command.mask) | command.value); break;
    case 2: filter.velocityOffsetA = offset; break;
    case 3: filter.velocityOffsetB = offset; break;
    case 4: filter.keyOffsetA = offset; break;
    case 5: filter.keyOffsetB = offset; break;
    default: break;
  }
}

}  // namespace instrument
