// Values typed in the units a parameter reads in ("250ms", "1.2kHz", "-6dB", "90bpm"): the
// units its readings list gives, or where it gives none its own unit text taken at its word,
// and kHz and s beside Hz and ms. Names compare case-insensitively.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hosting/plugin_params.h"

struct TypedUnit {
  std::string name;
  ParamUnitInfo conversion;  // from `multiplier` × the typed value to the host value
  double multiplier = 1;
};

std::vector<TypedUnit> UnitsOf(const ParamDescription& param);
// The unit of `units` named `name` (case-insensitively), or none.
const TypedUnit* FindUnit(const std::vector<TypedUnit>& units, const std::string& name);
// The host value of `value` typed in `unit`; not finite where the unit has no such value.
double ToHostValue(const TypedUnit& unit, double value);
// A host value read in `unit`.
double FromHostValue(const TypedUnit& unit, double host);

// "250ms" split into its leading number and the unit after it (spaces between allowed); none
// when the text does not start with a finite number or has nothing after it.
struct NumberWithUnit {
  double value;
  std::string unit;
};
std::optional<NumberWithUnit> SplitUnit(const std::string& text);

// A value as messages show it: "%g", so 2500, 0.5, 50.1187.
std::string ShortNumber(double value);
