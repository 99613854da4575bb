// The gapper's parameter automation: its five slots, and the pattern bank, note map and step
// read-out that live with them, filled from the defaults file when the automation is made.
//
// GetParam answers three results past the slots (indices 5, 6, 7) where a 32-bit build
// hands the page the addresses of the note map, the bank and the read-out. An address does
// not fit the 4-byte result here, so each writes four zero bytes (no address) and the page
// reaches the records through the plug-in's IGapperPatternData (gapper/pattern_data.h),
// which hands out Notes(), Patterns() and Readout(): the very records the effect plays,
// edited in place. A missing destination is refused for them as for the
// slots.
#pragma once

#include "framework/results_automation.h"
#include "gapper/pattern_model.h"

class GapperAutomation final : public ResultsAutomation {
 public:
  // An AutomationMaker: also reads the defaults file beside the library (control thread, at
  // construction, before the host can reach the object).
  static ParamAutomation* Create(IUnknown* filter, const ParamTable& table) {
    return Make<GapperAutomation>(filter, table);
  }

  // any thread, lock-free: the records, for the page and the effect (fields through
  // gapper::LoadField and StoreField while the other side may use them).
  gapper::NoteMap& Notes() { return notes_; }
  gapper::PatternBank& Patterns() { return patterns_; }
  gapper::StepReadout& Readout() { return readout_; }

 private:
  friend class ResultsAutomation;
  // Fills the records from the defaults file.
  GapperAutomation(IUnknown* filter, const ParamTable& table);

  std::optional<std::uint32_t> Result(std::uint32_t result) const override;

  gapper::NoteMap notes_{};
  gapper::PatternBank patterns_{};
  gapper::StepReadout readout_{};
};
