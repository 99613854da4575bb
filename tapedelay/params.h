// The tape delay's parameter table, note factors and identity. Seventeen published
// parameters and one spare slot; the delays count tenths of a millisecond on the host's
// scale and seconds inside.
#pragma once

#include <cstdint>

#include "framework/filter_class.h"
#include "framework/param_desc.h"
#include "platform/guid.h"

namespace tapedelay {

inline constexpr std::uint32_t kEnabled = 0;
inline constexpr std::uint32_t kLink = 1;
inline constexpr std::uint32_t kDelayL = 2;
inline constexpr std::uint32_t kFactorL = 3;
inline constexpr std::uint32_t kFeedbkL = 4;
inline constexpr std::uint32_t kXfeedL = 5;
inline constexpr std::uint32_t kMixL = 6;
inline constexpr std::uint32_t kDelayR = 7;
inline constexpr std::uint32_t kFactorR = 8;
inline constexpr std::uint32_t kFeedbkR = 9;
inline constexpr std::uint32_t kXfeedR = 10;
inline constexpr std::uint32_t kMixR = 11;
inline constexpr std::uint32_t kCutoff = 12;
inline constexpr std::uint32_t kSaturation = 13;
inline constexpr std::uint32_t kWear = 14;
inline constexpr std::uint32_t kTempoSync = 15;
inline constexpr std::uint32_t kTempo = 16;
inline constexpr std::uint32_t kPublished = 17;

// TempoSync's modes.
enum class TempoMode { kOff = 0, kManual = 1, kHost = 2 };

inline constexpr const WCHAR* kFactorTexts = u"1/32,1/24,1/16,1/12,1/8,1/6,1/5,1/4,1/3,1/2,2/3,3/4,1,3/2,2,3,4,5,6,8";

inline constexpr ParamDesc kParams[] = {
    EnabledParam(),
    BoolParam(u"Link", 1),
    FloatParam(u"DelayL", 10, 40000, 5000, u"ms", 0.001f, 4),
    EnumParam(u"FactorL", 0, 19, 12, kFactorTexts),
    FloatParam(u"FeedbkL", 0, 100, 20, u"%", 0, 1),
    FloatParam(u"XfeedL", 0, 100, 10, u"%", 0, 1),
    FloatParam(u"MixL", 0, 100, 30, u"%", 0, 1),
    FloatParam(u"DelayR", 10, 40000, 5000, u"ms", 0.001f, 4),
    EnumParam(u"FactorR", 0, 19, 12, kFactorTexts),
    FloatParam(u"FeedbkR", 0, 100, 20, u"%", 0, 1),
    FloatParam(u"XfeedR", 0, 100, 10, u"%", 0, 1),
    FloatParam(u"MixR", 0, 100, 30, u"%", 0, 1),
    FloatParam(u"Cutoff", 0, 20000, 10000, u"", 3.465735912322998f, 10.001068115234375f),
    FloatParam(u"Saturation", 0, 3200, 100, u"%", 0, 32),
    FloatParam(u"Wear", 0, 256, 8, u"Order", -1, 255),
    EnumParam(u"TempoSync", 0, 2, 2, u"Off,Manual,Host"),
    FloatParam(u"Tempo", 50, 9999, 1200, u"BPM", 5, 999),
    kUnusedSlot,  // the spare slot; its value is a not-a-number, never read
};
// The tempo rewrites both delays while TempoSync is Manual or Host, and the host's tempo
// sets Tempo while it is Host; Link mirrors each side's delay, feedback, crossfeed and mix.
inline constexpr ParamGovernor kSyncedByTempo{kTempoSync, 1, 2};
inline constexpr ParamGovernor kSyncedByHost{kTempoSync, 2, 2};
inline constexpr ParamGovernor kLinked{kLink, 1, 1};
inline constexpr ParamReading kReadings[] = {
    {kDelayL, "tenths of a millisecond: 5000 = 500 ms", {ScaledUnit("ms", 10)}, {kSyncedByTempo, kLinked}},
    {kFeedbkL, nullptr, {}, {kLinked}},
    {kXfeedL, nullptr, {}, {kLinked}},
    {kMixL, nullptr, {}, {kLinked}},
    {kDelayR, "tenths of a millisecond: 5000 = 500 ms", {ScaledUnit("ms", 10)}, {kSyncedByTempo, kLinked}},
    {kFeedbkR, nullptr, {}, {kLinked}},
    {kXfeedR, nullptr, {}, {kLinked}},
    {kMixR, nullptr, {}, {kLinked}},
    {kCutoff, "logarithmic: 0 = 32 Hz, 10000 = 840 Hz, 20000 = 22050 Hz", {LogUnit("Hz", kParams[kCutoff])}},
    {kTempo, "tenths of a beat per minute: 1200 = 120 BPM", {ScaledUnit("BPM", 10)}, {kSyncedByHost}},
};
inline constexpr ParamTable kTable{kParams, kPublished, kReadings};

// The note factors, by the internal factor value truncated towards zero.
inline constexpr float kNoteFactors[20] = {0.03125f,     1.0f / 24, 0.0625f, 1.0f / 12, 0.125f, 1.0f / 6, 0.2f,
                                           0.25f,        1.0f / 3,  0.5f,    2.0f / 3,  0.75f,  1.0f,     1.5f,
                                           2.0f,         3.0f,      4.0f,    5.0f,      6.0f,   8.0f};

inline constexpr CLSID kClsid = MakeGuid("{E352BD57-DDEC-4009-938D-173056B09D01}");
inline constexpr CLSID kPageClsid = MakeGuid("{81D85812-215F-469B-9472-88D78043D3AC}");
inline constexpr FilterClass kClass{kClsid, "Vantrel Tape Delay", kPageClsid, "VtEcho Properties", kEffectHostList};

}  // namespace tapedelay
