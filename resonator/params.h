// The resonator: its parameter table and identity. Ten published parameters and one empty
// slot, so that values and saved settings cover eleven slots (92 bytes of settings data).
#pragma once

#include <cstdint>

#include "framework/filter_class.h"
#include "framework/param_desc.h"
#include "platform/guid.h"

namespace resonator {

inline constexpr std::uint32_t kEnabled = 0;
inline constexpr std::uint32_t kResonance = 1;     // 0 .. 1, filter sharpness
inline constexpr std::uint32_t kHarmonics = 2;     // 0 .. 7, highest partial index
inline constexpr std::uint32_t kDryOut = 3;        // gain of the input
inline constexpr std::uint32_t kWetOut = 4;        // gain of the filter banks
inline constexpr std::uint32_t kSeminote = 5;      // transposition, semitones
inline constexpr std::uint32_t kCent = 6;          // fine tuning, cents
inline constexpr std::uint32_t kVolume = 7;        // note level
inline constexpr std::uint32_t kVeloVolume = 8;    // velocity to level
inline constexpr std::uint32_t kVeloResonance = 9; // velocity to resonance

// The percentages of Resonance, DryOut, WetOut and Volume count tenths of a percent.
inline constexpr ParamDesc kParams[] = {
    EnabledParam(),
    FloatParam(u"Resonance", 0, 1000, 500, u"%", 0, 1),
    FloatParam(u"Harmonics", 0, 7, 0, u"No.", 0, 7),
    FloatParam(u"DryOut", 0, 1000, 1000, u"%", 0, 1),
    FloatParam(u"WetOut", 0, 1000, 500, u"%", 0, 1),
    FloatParam(u"Seminote", -36, 36, 0, u"Seminote", -36, 36),
    FloatParam(u"Cent", -50, 50, 0, u"Cent", -50, 50),
    FloatParam(u"Volume", 0, 1000, 500, u"%", 0, 1),
    FloatParam(u"VeloVolume", -100, 100, 50, u"%", -1, 1),
    FloatParam(u"VeloResonance", -100, 100, 0, u"%", -1, 1),
    kUnusedSlot,  // keeps the slot count at eleven; its value is a not-a-number, never read
};
inline constexpr ParamReading kReadings[] = {
    {kResonance, "tenths of a percent: 1000 = 100 %", {ScaledUnit("%", 10)}},
    {kDryOut, "tenths of a percent: 1000 = 100 %", {ScaledUnit("%", 10), DecibelUnit(1000)}},
    {kWetOut, "tenths of a percent: 1000 = 100 %", {ScaledUnit("%", 10), DecibelUnit(1000)}},
    {kVolume, "tenths of a percent: 1000 = 100 %", {ScaledUnit("%", 10), DecibelUnit(1000)}},
};
inline constexpr ParamTable kTable{kParams, PublishedBeforeUnused(kParams), kReadings};

inline constexpr CLSID kClsid = MakeGuid("{212AC736-CFC9-4862-8934-50AA8C55853D}");
inline constexpr CLSID kPageClsid = MakeGuid("{25262A0C-8C56-4EF8-8C7A-07F853B27EA5}");
inline constexpr FilterClass kClass{kClsid, "Vantrel Resonator", kPageClsid, "VtRinger Properties",
                                    kInstrumentHostList};

}  // namespace resonator
