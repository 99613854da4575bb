// The multiband distortion's parameter table and identity. Thirteen published parameters
// (the switch, five band volumes, five band drives, Shift and Drift); the four crossover
// frequencies follow as unpublished slots, which the page sets and the settings keep.
#pragma once

#include <cstdint>

#include "framework/filter_class.h"
#include "framework/param_desc.h"
#include "multiband/band_count.h"
#include "platform/guid.h"

namespace multiband {

inline constexpr std::uint32_t kEnabled = 0;
inline constexpr std::uint32_t kVolumeOut1 = 1;  // band n's volume is kVolumeOut1 + n − 1
inline constexpr std::uint32_t kDrive1 = 6;      // band n's drive is kDrive1 + n − 1
inline constexpr std::uint32_t kShift = 11;      // moves every crossover of both channels
inline constexpr std::uint32_t kDrift = 12;      // moves the left channel's up, the right's down
inline constexpr std::uint32_t kCutoff1 = 13;    // crossover n is kCutoff1 + n − 1, in Hz

inline constexpr ParamDesc kParams[] = {
    EnabledParam(),
    FloatParam(u"VolumeOut1", 0, 200, 100, u"%", 0, 2),
    FloatParam(u"VolumeOut2", 0, 200, 100, u"%", 0, 2),
    FloatParam(u"VolumeOut3", 0, 200, 100, u"%", 0, 2),
    FloatParam(u"VolumeOut4", 0, 200, 100, u"%", 0, 2),
    FloatParam(u"VolumeOut5", 0, 200, 100, u"%", 0, 2),
    FloatParam(u"Drive1", 0, 3200, 100, u"%", 0, 32),
    FloatParam(u"Drive2", 0, 3200, 100, u"%", 0, 32),
    FloatParam(u"Drive3", 0, 3200, 100, u"%", 0, 32),
    FloatParam(u"Drive4", 0, 3200, 100, u"%", 0, 32),
    FloatParam(u"Drive5", 0, 3200, 100, u"%", 0, 32),
    FloatParam(u"Shift", 25, 400, 100, u"%", 0.25f, 4),
    FloatParam(u"Drift", 25, 400, 100, u"%", 0.25f, 4),
    FloatParam(u"Cutoff1", 10, 47970, 80, u"Hz", 10, 47970),
    FloatParam(u"Cutoff2", 11, 47980, 320, u"Hz", 11, 47980),
    FloatParam(u"Cutoff3", 12, 47990, 1200, u"Hz", 12, 47990),
    FloatParam(u"Cutoff4", 13, 48000, 5000, u"Hz", 13, 48000),
};
inline constexpr ParamReading kReadings[] = {
    {kVolumeOut1, nullptr, {ScaledUnit("%", 1), DecibelUnit(100)}},     {kVolumeOut1 + 1, nullptr, {ScaledUnit("%", 1), DecibelUnit(100)}},
    {kVolumeOut1 + 2, nullptr, {ScaledUnit("%", 1), DecibelUnit(100)}}, {kVolumeOut1 + 3, nullptr, {ScaledUnit("%", 1), DecibelUnit(100)}},
    {kVolumeOut1 + 4, nullptr, {ScaledUnit("%", 1), DecibelUnit(100)}},
};
// The crossovers are unpublished: the page sets them and the settings keep them.
inline constexpr ParamTable kTable{kParams, kCutoff1, kReadings};

inline constexpr CLSID kClsid = MakeGuid("{832E7355-98B8-4A8C-9634-FEB1BE374D5E}");
inline constexpr CLSID kPageClsid = MakeGuid("{E876E3DB-B163-422C-B717-F3D82BA5E57F}");
inline constexpr FilterClass kClass{kClsid, "Vantrel Multiband Distorsion", kPageClsid,
                                    "Vantrel Multiband Distorsion Properties", kEffectHostList};

}  // namespace multiband
