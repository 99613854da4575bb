#include "gapper/pattern_params.h"

#include "gapper/defaults_file.h"

namespace {
// The note map, the bank and the read-out.
constexpr std::uint32_t kResultCount = 3;
}  // namespace

PatternParams::PatternParams(IUnknown* filter, const ParamTable& table)
    : ParamResults(filter, table, kResultCount, true) {
  gapper::LoadDefaults(ProfileFile::Read(gapper::DefaultsFilePath()), notes_, patterns_);
}

// No address: the page reaches the records through the accessors.
std::optional<std::uint32_t> PatternParams::Result(std::uint32_t) const { return 0; }
