/*
 * Turns a value typed with a unit into a parameter's host value and back. UnitsOf builds the units
 * a parameter accepts, and FindUnit picks one of them by name. ToHostValue and FromHostValue then
 * apply that unit's conversion, scaled by its multiplier. SplitUnit separates typed text into its
 * number and unit, and ShortNumber formats numbers for messages.
 */
#include "hosting/param_units.h"

#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstring>

#include "hosting/same_text.h"

namespace {
TypedUnit FromRecord(const std::string& name) {
  // A linear conversion with factor 1 and offset 0, so the host value equals the typed one.
  // strncpy copies at most one byte less than the buffer, and the buffer's last byte stays zero
  // from the brace initializer, so the name is always terminated.
  TypedUnit unit{name, {1, 0, kUnitScaled, {}}, 1};
  std::strncpy(unit.conversion.name, name.c_str(), sizeof unit.conversion.name - 1);
  return unit;
}
}  // namespace

std::vector<TypedUnit> UnitsOf(const ParamDescription& param) {
  std::vector<TypedUnit> units;
  for (const ParamUnitInfo& unit : param.units) units.push_back({unit.name, unit, 1});
  // Where the readings list gives none, the record's unit is the host scale's own.
  const std::string own = param.Unit();
  // Booleans and enumerations are typed as names or on/off, so their unit text is not offered as a
  // unit.
  if (units.empty() && !own.empty() && param.info.type != MPT_BOOL && param.info.type != MPT_ENUM) {
    units.push_back(FromRecord(own));
  }
  // The larger unit beside the one the parameter reads in.
  const std::size_t given = units.size();
  // The loop is bounded by the count taken before it, so the kHz and s entries it appends are not
  // scanned again. Their multiplier of 1000 reuses the base conversion: 1.2 kHz becomes 1200
  // before conversion.
  for (std::size_t k = 0; k < given; ++k) {
    if (units[k].conversion.scale == kUnitDecibels) continue;
    if (SameText(units[k].name, "Hz")) units.push_back({"kHz", units[k].conversion, 1000});
    if (SameText(units[k].name, "ms")) units.push_back({"s", units[k].conversion, 1000});
  }
  return units;
}

const TypedUnit* FindUnit(const std::vector<TypedUnit>& units, const std::string& name) {
  for (const TypedUnit& unit : units) {
    if (SameText(unit.name, name)) return &unit;
  }
  return nullptr;
}

double ToHostValue(const TypedUnit& unit, double value) {
  const ParamUnitInfo& c = unit.conversion;
  const double x = unit.multiplier * value;
  switch (c.scale) {
    // ln(x) exists only for x above zero; zero or a negative value gives NaN, which callers report
    // as having no value.
    case kUnitLogarithmic: return x > 0 ? c.offset + c.factor * std::log(x) : NAN;
    case kUnitDecibels: return c.factor * std::pow(10.0, x / 20);
    default: return c.offset + c.factor * x;
  }
}

double FromHostValue(const TypedUnit& unit, double host) {
  const ParamUnitInfo& c = unit.conversion;
  double x = 0;
  switch (c.scale) {
    // The inverse of each case above; the result is then divided by the multiplier, so 1200 in a
    // kHz unit reads as 1.2.
    case kUnitLogarithmic: x = std::exp((host - c.offset) / c.factor); break;
    case kUnitDecibels: x = 20 * std::log10(host / c.factor); break;
    default: x = (host - c.offset) / c.factor;
  }
  return x / unit.multiplier;
}

std::optional<NumberWithUnit> SplitUnit(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  // from_chars does not accept a leading plus, so one is skipped. "+-3" keeps its plus and
  // therefore fails.
  const char* start = text.data() + (text.size() > 1 && text[0] == '+' && text[1] != '-' ? 1 : 0);  // "+6dB"
  const auto [stop, error] = std::from_chars(start, end, value);
  if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
  std::string unit(stop, end);
  // Spaces between the number and the unit are dropped, so "250 ms" and "250ms" give the same
  // unit.
  unit.erase(0, unit.find_first_not_of(' '));
  if (unit.empty()) return std::nullopt;
  return NumberWithUnit{value, unit};
}

std::string ShortNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}
