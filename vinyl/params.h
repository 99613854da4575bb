// The vinyl stylus model: its parameter table and identity. Three published parameters and
// one spare slot, so that values and saved settings cover four slots.
#pragma once

#include <cstdint>

#include "framework/filter_class.h"
#include "framework/param_desc.h"
#include "platform/guid.h"

namespace vinyl {

inline constexpr std::uint32_t kEnabled = 0;
inline constexpr std::uint32_t kDrive = 1;   // the stylus mass m, internal = host ÷ 100
inline constexpr std::uint32_t kVolOut = 2;  // output volume g, internal = host ÷ 100

inline constexpr ParamDesc kParams[] = {
    EnabledParam(),
    FloatParam(u"Drive", 1, 2400, 100, u"", 0.01f, 24),
    FloatParam(u"VolOut", 0, 100, 100, u"%", 0, 1),
    kUnusedSlot,  // keeps the slot count at four; its value is a not-a-number, never read
};
inline constexpr ParamReading kReadings[] = {
    {kDrive, "the stylus mass in hundredths: 100 = 1, 2400 = 24"},
    {kVolOut, nullptr, {ScaledUnit("%", 1), DecibelUnit(100)}},
};
inline constexpr ParamTable kTable{kParams, PublishedBeforeUnused(kParams), kReadings};

inline constexpr CLSID kClsid = MakeGuid("{BE9B9FBD-13EC-47B2-AC89-A87368798813}");
inline constexpr CLSID kPageClsid = MakeGuid("{3E64E9F7-08DE-4038-A700-E47AF46C73B5}");
inline constexpr FilterClass kClass{kClsid, "Vantrel Vinyl II", kPageClsid, "VtCrackle Properties",
                                    kEffectHostList};

}  // namespace vinyl
