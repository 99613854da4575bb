// The distortion's parameter table and identity. Six published parameters, all of them
// automatable and ramped frame by frame; a seventh, all-zero slot keeps the slot count
// (and so the saved settings) at seven.
#pragma once

#include <cstdint>

#include "framework/filter_class.h"
#include "framework/param_desc.h"
#include "platform/guid.h"

namespace distortion {

inline constexpr std::uint32_t kEnabled = 0;
inline constexpr std::uint32_t kVolumeIn = 1;   // input gain factor `gIn`
inline constexpr std::uint32_t kVolumeOut = 2;  // output gain factor `gOut`
inline constexpr std::uint32_t kDrive = 3;      // curve steepness `k`
inline constexpr std::uint32_t kAdd = 4;        // offset `a` added away from zero
inline constexpr std::uint32_t kLimit = 5;      // clip level `c`

inline constexpr ParamDesc kParams[] = {
    EnabledParam(),
    FloatParam(u"VolumeIn", 0, 200, 100, u"%", 0, 2),
    FloatParam(u"VolumeOut", 0, 200, 100, u"%", 0, 2),
    FloatParam(u"Drive", 0, 3200, 100, u"%", 0, 32),
    FloatParam(u"Add", 0, 100, 0, u"%", 0, 1),
    FloatParam(u"Limit", 0, 100, 100, u"%", 0, 1),
    kUnusedSlot,  // its value is a not-a-number, never read
};
inline constexpr ParamReading kReadings[] = {
    {kVolumeIn, nullptr, {ScaledUnit("%", 1), DecibelUnit(100)}},
    {kVolumeOut, nullptr, {ScaledUnit("%", 1), DecibelUnit(100)}},
};
inline constexpr ParamTable kTable{kParams, PublishedBeforeUnused(kParams), kReadings};

inline constexpr CLSID kClsid = MakeGuid("{65BA8D73-1A07-4636-9CE5-4C53D737D05F}");
inline constexpr CLSID kPageClsid = MakeGuid("{22FDF311-A991-44FB-8D00-17B927D47955}");
inline constexpr FilterClass kClass{kClsid, "Vantrel Distorsion II", kPageClsid, "VtDrive Properties",
                                    kEffectHostList};

}  // namespace distortion
