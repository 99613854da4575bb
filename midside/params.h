// The mid/side pair: their parameter tables, identities and the encoder's Output Mode.
// Both keep two slots so that values, edits and saved settings cover the same count; the
// host sees and automates only `Enabled`.
#pragma once

#include <cstdint>

#include "framework/filter_class.h"
#include "framework/param_desc.h"
#include "platform/guid.h"

namespace midside {

inline constexpr std::uint32_t kEnabled = 0;
inline constexpr std::uint32_t kOutputMode = 1;  // encoder only; never ramped

// Output Mode's values as the page lists them, in value order.
inline constexpr const WCHAR* kOutputModeNames = u"Both,Mid only (Left Channel),Side only (Right Channel)";

inline constexpr ParamDesc kEncoderParams[] = {
    EnabledParam(),
    // unpublished: page and settings only
    WithValueNames(FloatParam(u"Output Mode", 0, 2, 0, u"", 0, 2), kOutputModeNames),
};
inline constexpr ParamTable kEncoderTable{kEncoderParams, kOutputMode};

inline constexpr ParamDesc kDecoderParams[] = {
    EnabledParam(),
    kUnusedSlot,  // keeps the slot count at two; its value is a not-a-number, never read
};
inline constexpr ParamTable kDecoderTable{kDecoderParams, PublishedBeforeUnused(kDecoderParams)};

// What the encoder delivers, from the internal value of Output Mode.
enum class OutputMode { kBoth = 0, kMidOnly = 1, kSideOnly = 2 };
inline constexpr float kMidOnlyFrom = 0.5f;
inline constexpr float kSideOnlyFrom = 1.5f;

// A not-a-number fails both comparisons and gives kBoth, the default and lossless mode.
constexpr OutputMode OutputModeOf(float internalValue) {
  if (internalValue >= kSideOnlyFrom) return OutputMode::kSideOnly;
  if (internalValue >= kMidOnlyFrom) return OutputMode::kMidOnly;
  return OutputMode::kBoth;
}

inline constexpr CLSID kEncoderClsid = MakeGuid("{720ACFBB-A83B-42EF-B218-5F7F44BB8164}");
inline constexpr CLSID kEncoderPageClsid = MakeGuid("{80AEEC7A-AFF6-42FF-8B38-FEA2150B129A}");
inline constexpr FilterClass kEncoderClass{kEncoderClsid, "Vantrel L+R 2 M+S", kEncoderPageClsid,
                                           "Vantrel L+R 2 M+S Properties", kEffectHostList};

inline constexpr CLSID kDecoderClsid = MakeGuid("{D6EFB257-A157-4574-B312-75A3FCB43B2A}");
inline constexpr CLSID kDecoderPageClsid = MakeGuid("{C8BAF904-1BEC-4D2E-A2FF-C9D9AD4C29E0}");
inline constexpr FilterClass kDecoderClass{kDecoderClsid, "Vantrel M+S 2 L+R", kDecoderPageClsid,
                                           "Vantrel M+S 2 L+R Properties", kEffectHostList};

}  // namespace midside
