// A parameter's constant description: the standard's 148-byte record followed by the
// internal range the effect computes with. Each effect declares its table of these once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/media_params.h"

struct ParamDesc {
  std::int32_t type;    // MPT_*
  std::uint32_t caps;   // MP_CURVE_* bits
  float min;            // host range
  float max;
  float neutral;        // default host value
  WCHAR unit[32];       // "%", "ms", "Hz" or empty
  WCHAR label[32];      // the name the host shows
  float internalMin;    // internal value at `min`
  float internalMax;    // internal value at `max`
  const WCHAR* enumTexts;  // comma-separated value names of an enumeration, or none
};
// The host is handed the first 148 bytes unchanged, so they must be the standard record.
static_assert(offsetof(ParamDesc, type) == offsetof(MP_PARAMINFO, type));
static_assert(offsetof(ParamDesc, caps) == offsetof(MP_PARAMINFO, caps));
static_assert(offsetof(ParamDesc, min) == offsetof(MP_PARAMINFO, min));
static_assert(offsetof(ParamDesc, max) == offsetof(MP_PARAMINFO, max));
static_assert(offsetof(ParamDesc, neutral) == offsetof(MP_PARAMINFO, neutral));
static_assert(offsetof(ParamDesc, unit) == offsetof(MP_PARAMINFO, unit));
static_assert(offsetof(ParamDesc, label) == offsetof(MP_PARAMINFO, label));
static_assert(offsetof(ParamDesc, internalMin) == sizeof(MP_PARAMINFO));
static_assert(offsetof(ParamDesc, internalMax) == 152);
static_assert(offsetof(ParamDesc, enumTexts) == 156 || offsetof(ParamDesc, enumTexts) == 160);

// A unit a value may be typed in, and how it converts to the host value (kUnit*).
struct ParamUnit {
  const char* name = nullptr;
  std::int32_t scale = kUnitScaled;
  double factor = 1;
  double offset = 0;
};
// `hostPerUnit` host steps make one of the unit ("ms" on a scale of tenths: 10).
constexpr ParamUnit ScaledUnit(const char* name, double hostPerUnit) { return {name, kUnitScaled, hostPerUnit, 0}; }
// Gains whose host value `unity` is a factor of 1 (0 dB).
constexpr ParamUnit DecibelUnit(double unity) { return {"dB", kUnitDecibels, unity, 0}; }

inline constexpr std::uint32_t kNoParam = 0xFFFFFFFF;
// A parameter whose values `from` .. `to` let the plug-in set another on its own.
struct ParamGovernor {
  std::uint32_t index = kNoParam;
  float from = 0;
  float to = 0;
};

// What a published parameter's host value means beyond its record, written once beside the
// table: how it reads where its unit text alone would mislead (a scaled or logarithmic
// mapping), the units a value may be typed in, and the modes that can override it.
struct ParamReading {
  std::uint32_t index;
  const char* text = nullptr;  // none: the unit says it all
  ParamUnit units[2] = {};
  ParamGovernor governors[2] = {};
};

// A table: S records in slot order, of which the first `published` are the host's.
struct ParamTable {
  std::span<const ParamDesc> records;
  std::uint32_t published;
  std::span<const ParamReading> readings = {};
};

// Every parameter of the suite supports jump, linear, square and inverse square.
inline constexpr std::uint32_t kSuiteCurveCaps =
    MP_CURVE_JUMP | MP_CURVE_LINEAR | MP_CURVE_SQUARE | MP_CURVE_INVSQUARE;

namespace param_desc_detail {
constexpr void CopyText(WCHAR (&to)[32], std::u16string_view from) {
  for (std::size_t i = 0; i < 31 && i < from.size(); ++i) to[i] = from[i];
}
constexpr ParamDesc Make(std::int32_t type, std::u16string_view label, float min, float max,
                         float neutral, std::u16string_view unit, float internalMin,
                         float internalMax, const WCHAR* enumTexts) {
  ParamDesc desc{};
  desc.type = type;
  desc.caps = kSuiteCurveCaps;
  desc.min = min;
  desc.max = max;
  desc.neutral = neutral;
  CopyText(desc.unit, unit);
  CopyText(desc.label, label);
  desc.internalMin = internalMin;
  desc.internalMax = internalMax;
  desc.enumTexts = enumTexts;
  return desc;
}
}  // namespace param_desc_detail

// Record builders, so a table reads as one line per parameter in the table's own order.
constexpr ParamDesc FloatParam(std::u16string_view label, float min, float max, float neutral,
                               std::u16string_view unit, float internalMin, float internalMax) {
  return param_desc_detail::Make(MPT_FLOAT, label, min, max, neutral, unit, internalMin,
                                 internalMax, nullptr);
}
constexpr ParamDesc IntParam(std::u16string_view label, float min, float max, float neutral,
                             std::u16string_view unit, float internalMin, float internalMax) {
  return param_desc_detail::Make(MPT_INT, label, min, max, neutral, unit, internalMin,
                                 internalMax, nullptr);
}
constexpr ParamDesc BoolParam(std::u16string_view label, float neutral) {
  return param_desc_detail::Make(MPT_BOOL, label, 0, 1, neutral, u"", 0, 1, nullptr);
}
constexpr ParamDesc EnumParam(std::u16string_view label, float min, float max, float neutral,
                              const WCHAR* enumTexts) {
  return param_desc_detail::Make(MPT_ENUM, label, min, max, neutral, u"", min, max, enumTexts);
}
// `desc` read as named values where a page shows names (an unpublished slot's list).
constexpr ParamDesc WithValueNames(ParamDesc desc, const WCHAR* names) {
  desc.enumTexts = names;
  return desc;
}
// Slot 0 of every effect.
constexpr ParamDesc EnabledParam() { return BoolParam(u"Enabled", 1); }
// An unused slot: integer 0 to 0, no curves, no texts. Its values map to not-a-number.
inline constexpr ParamDesc kUnusedSlot{};
// The records a table publishes when only unused slots follow them: those before the first
// unused slot (the only record without a label), or all of them.
constexpr std::uint32_t PublishedBeforeUnused(std::span<const ParamDesc> records) {
  std::uint32_t count = 0;
  while (count < records.size() && records[count].label[0] != 0) ++count;
  return count;
}

// A unit whose natural logarithm is the internal value (a frequency whose internal value is
// ln Hz): the record's linear mapping turned round.
constexpr ParamUnit LogUnit(const char* name, const ParamDesc& desc) {
  const double factor = (double{desc.max} - desc.min) / (double{desc.internalMax} - desc.internalMin);
  return {name, kUnitLogarithmic, factor, desc.min - desc.internalMin * factor};
}

// Host value to internal value, and back (stored as 32-bit floats).
float toInternal(const ParamDesc& desc, float hostValue);
float toExternal(const ParamDesc& desc, float internalValue);
