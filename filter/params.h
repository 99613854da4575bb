// The resonant filter: its parameter table and identity. Four published parameters and one
// spare slot, so that values and saved settings cover five slots.
#pragma once

#include <cstdint>

#include "framework/filter_class.h"
#include "framework/param_desc.h"
#include "platform/guid.h"

namespace filter {

inline constexpr std::uint32_t kEnabled = 0;
inline constexpr std::uint32_t kCutoffLevel = 1;  // u = ln(cutoff in Hz)
inline constexpr std::uint32_t kResonance = 2;    // q, 0 .. 0.99
inline constexpr std::uint32_t kVolumeOut = 3;    // v, gain factor at 0 Hz

// The float values of ln 32 and ln 22050: the host scale 0 .. 20000 runs linearly in log
// frequency from 32 Hz to 22050 Hz, with the default 10000 at their geometric mean.
inline constexpr float kLnCutoffMin = 3.465735912322998f;
inline constexpr float kLnCutoffMax = 10.001068115234375f;

inline constexpr ParamDesc kParams[] = {
    EnabledParam(),
    FloatParam(u"CutoffLevel", 0, 20000, 10000, u"", kLnCutoffMin, kLnCutoffMax),
    FloatParam(u"Resonance", 0, 99, 0, u"%", 0, 0.99f),
    FloatParam(u"VolumeOut", 0, 200, 100, u"%", 0, 2),
    kUnusedSlot,  // keeps the slot count at five; its value is a not-a-number, never read
};
inline constexpr ParamReading kReadings[] = {
    {kCutoffLevel, "logarithmic: 0 = 32 Hz, 10000 = 840 Hz, 20000 = 22050 Hz", {LogUnit("Hz", kParams[kCutoffLevel])}},
    {kVolumeOut, nullptr, {ScaledUnit("%", 1), DecibelUnit(100)}},
};
inline constexpr ParamTable kTable{kParams, PublishedBeforeUnused(kParams), kReadings};

inline constexpr CLSID kClsid = MakeGuid("{2940D700-A563-4579-BB59-D5D0F2D8FC88}");
inline constexpr CLSID kPageClsid = MakeGuid("{31B0BD85-9B74-4BB9-B75C-69A0181D73AA}");
inline constexpr FilterClass kClass{kClsid, "Vantrel Filter II", kPageClsid, "VtSweep Properties",
                                    kEffectHostList};

}  // namespace filter
