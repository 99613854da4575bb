// The lo-fi resampler: its parameter table and identity.
#pragma once

#include <cstdint>

#include "framework/filter_class.h"
#include "framework/param_desc.h"
#include "platform/guid.h"

namespace resampler {

inline constexpr std::uint32_t kEnabled = 0;
inline constexpr std::uint32_t kRate = 1;  // the resulting sample rate, Hz (internal = host value)
inline constexpr std::uint32_t kMix = 2;   // internal 0 (input only) .. 1 (resampled only)

// Rate's range, Hz. The default is a quarter of CD rate: the stair steps and their aliasing
// are plainly audible on a new object, and the page's slider can show it.
inline constexpr float kMinRateHz = 512;
inline constexpr float kMaxRateHz = 44100;
inline constexpr float kDefaultRateHz = 11025;

inline constexpr ParamDesc kParams[] = {
    EnabledParam(),
    FloatParam(u"Rate", kMinRateHz, kMaxRateHz, kDefaultRateHz, u"Rate", kMinRateHz, kMaxRateHz),
    FloatParam(u"Mix", 0, 100, 100, u"%", 0, 1),
    kUnusedSlot,  // keeps the slot count at four; its value is a not-a-number, never read
};
// Rate's unit text names the parameter; its values are hertz.
inline constexpr ParamReading kReadings[] = {
    {kRate, nullptr, {ScaledUnit("Hz", 1)}},
};
inline constexpr ParamTable kTable{kParams, PublishedBeforeUnused(kParams), kReadings};

inline constexpr CLSID kClsid = MakeGuid("{65BA8D73-1A07-4636-9CE5-4C53D747D06F}");
inline constexpr CLSID kPageClsid = MakeGuid("{22FDF311-A991-44FB-8D00-17B927C47954}");
inline constexpr FilterClass kClass{kClsid, "Vantrel LoFi Resampler", kPageClsid, "VtCrusher Properties",
                                    kEffectHostList};

}  // namespace resampler
