// What the host asked of the events of one source (a track, a port): a forced channel,
// dropping notes, and offsets added to keys and velocities. Kept per source tag for the
// life of the plug-in object.
#pragma once

#include <cstdint>
#include <map>

#include "platform/instrument_interfaces.h"

namespace instrument {

struct SourceFilter {
  static constexpr std::uint8_t kKeepChannel = 0xFF;
  // Notes from live message lists pass even while the other flags drop notes.
  static constexpr std::uint8_t kLiveNotesPass = 0x08;

  std::uint8_t forcedChannel = kKeepChannel;
  std::uint8_t flags = 0;  // nonzero drops notes (but see kLiveNotesPass)
  std::int8_t velocityOffsetA = 0;
  std::int8_t velocityOffsetB = 0;
  std::int8_t keyOffsetA = 0;
  std::int8_t keyOffsetB = 0;
};

// The filters by source tag; an entry is made with the defaults the first time a tag is named.
class SourceFilters {
 public:
  // Control thread, filter lock held; may allocate. Throws std::bad_alloc.
  SourceFilter& For(std::int32_t sourceTag) { return filters_[sourceTag]; }
  // Streaming thread, filter lock held; never allocates: the entry or none.
  SourceFilter* Find(std::int32_t sourceTag);

  // Command 0 forced channel, 1 flags under a mask, 2..5 the offsets; others ignored.
  // Throws std::bad_alloc when the tag is new and memory runs out.
  void Apply(const FilterCommand& command);

 private:
  std::map<std::int32_t, SourceFilter> filters_;
};

}  // namespace instrument
