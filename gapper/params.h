// The gapper's parameter table and identity. Four published parameters and a fifth,
// all-zero slot that is saved and restored like the others but never published; the glide
// times count tenths of a millisecond on the host's scale and are fractions of a second
// inside.
#pragma once

#include <cstdint>

#include "framework/filter_class.h"
#include "framework/param_desc.h"
#include "platform/guid.h"

namespace gapper {

inline constexpr std::uint32_t kEnabled = 0;
inline constexpr std::uint32_t kDefaultGain = 1;  // linear gain where no voice sounds
inline constexpr std::uint32_t kAttackTime = 2;   // seconds a rising glide lasts at factor 1
inline constexpr std::uint32_t kReleaseTime = 3;  // seconds a falling glide lasts at factor 1

inline constexpr ParamDesc kParams[] = {
    EnabledParam(),
    FloatParam(u"DefaultGain", 0, 100, 100, u"%", 0, 1),
    FloatParam(u"AttackTime", 0, 10000, 100, u"ms", 0, 1),
    FloatParam(u"ReleaseTime", 0, 10000, 1000, u"ms", 0, 1),
    kUnusedSlot,  // saved and restored; its value is a not-a-number, never read
};
inline constexpr ParamReading kReadings[] = {
    {kDefaultGain, nullptr, {ScaledUnit("%", 1), DecibelUnit(100)}},
    {kAttackTime, "tenths of a millisecond at factor 1: 100 = 10 ms", {ScaledUnit("ms", 10)}},
    {kReleaseTime, "tenths of a millisecond at factor 1: 1000 = 100 ms", {ScaledUnit("ms", 10)}},
};
inline constexpr ParamTable kTable{kParams, PublishedBeforeUnused(kParams), kReadings};

inline constexpr CLSID kClsid = MakeGuid("{530711EB-70E4-47CD-AF5A-F36F358A1127}");
inline constexpr CLSID kPageClsid = MakeGuid("{A204E764-7F59-4D50-9DFD-25070AEEB31F}");
inline constexpr FilterClass kClass{kClsid, "Vantrel Gapper", kPageClsid, "VtChopper Properties",
                                    kInstrumentHostList};

// The instrument's name in its name lists.
inline constexpr const char* kInstrumentName = "VtChopper";

}  // namespace gapper
