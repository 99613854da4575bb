#include "gapper/gapper_automation.h"

#include "gapper/defaults_file.h"

namespace {
// The note map, the bank and the read-out.
constexpr std::uint32_t kResultCount = 3;
}  // namespace

GapperAutomation::GapperAutomation(IUnknown* filter, const ParamTable& table)
    : ResultsAutomation(filter, table, kResultCount, true) {
  gapper::LoadDefaults(ProfileFile::Read(gapper::DefaultsFilePath()), notes_, patterns_);
}

// No address: the page reaches the records through the accessors.
std::optional<std::uint32_t> GapperAutomation::Result(std::uint32_t) const { return 0; }
