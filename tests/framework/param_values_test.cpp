// Values and descriptions of the parameter automation, seen through the host's interfaces and
// through the slot state the effect reads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "framework/param_automation.h"
#include "platform/com_ptr.h"
#include "platform/task_memory.h"
#include "tests/support/gain_effect.h"

using namespace std::string_view_literals;

namespace {

// Slots of the example gain effect.
constexpr DWORD kEnabled = 0;
constexpr DWORD kGain = 1;
constexpr DWORD kSpare = 2;
constexpr DWORD kSteps = 13;
constexpr DWORD kMode = 14;
constexpr DWORD kTime = 15;
constexpr DWORD kUnused = 16;
constexpr DWORD kSlots = 17;
constexpr DWORD kPublished = 16;
constexpr DWORD kMinusOne = 0xFFFFFFFF;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class ParamValues : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(engine); }

  float Get(DWORD index) {
    float value = -12345.0f;
    EXPECT_EQ(engine->GetParam(index, &value), S_OK) << "index " << index;
    return value;
  }
  float Internal(DWORD index) { return engine->Slot(index).CurrentValue(); }

  ComPtr<ParamAutomation> engine =
      ComPtr<ParamAutomation>::Adopt(ParamAutomation::Create(nullptr, GainEffectTable()));
};

TEST_F(ParamValues, CountsOnlyPublishedParameters) {
  DWORD count = 0;
  EXPECT_EQ(engine->GetParamCount(&count), S_OK);
  EXPECT_EQ(count, kPublished);
  EXPECT_EQ(engine->GetParamCount(nullptr), E_POINTER);
}

// Values cover every slot; descriptions only the published ones. -1 is an unsigned index
// like any other, not a wildcard.
TEST_F(ParamValues, IndexChecks) {
  float value = 0;
  MP_PARAMINFO info{};
  WCHAR* text = nullptr;

  EXPECT_EQ(engine->GetParam(kSlots - 1, &value), S_OK);
  EXPECT_EQ(engine->SetParam(kSlots - 1, 0.0f), S_OK);
  EXPECT_EQ(engine->GetParamInfo(kPublished - 1, &info), S_OK);
  ASSERT_EQ(engine->GetParamText(kPublished - 1, &text), S_OK);
  CoTaskMemFree(text);

  for (const DWORD bad : {kSlots, kSlots + 1, kMinusOne}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(engine->GetParam(bad, &value), E_INVALIDARG);
    EXPECT_EQ(engine->SetParam(bad, 42.0f), E_INVALIDARG);
  }
  for (const DWORD bad : {kPublished, kSlots, kMinusOne}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(engine->GetParamInfo(bad, &info), E_INVALIDARG);
    text = nullptr;
    EXPECT_EQ(engine->GetParamText(bad, &text), E_INVALIDARG);
    EXPECT_EQ(text, nullptr);
  }

  // A refused SetParam(-1) must not have reached any slot.
  EXPECT_EQ(Get(kEnabled), 1.0f);
  EXPECT_EQ(Get(kGain), 100.0f);
  EXPECT_EQ(Get(kSteps), 3.0f);
  EXPECT_EQ(Get(kMode), 0.0f);
  for (DWORD i = kSpare; i < kSteps; ++i) EXPECT_EQ(Get(i), 0.0f) << "slot " << i;
}

TEST_F(ParamValues, NullDestinations) {
  EXPECT_EQ(engine->GetParam(kGain, nullptr), E_POINTER);
  EXPECT_EQ(engine->GetParam(kUnused, nullptr), E_POINTER);
  EXPECT_EQ(engine->GetParamInfo(kGain, nullptr), E_POINTER);
  EXPECT_EQ(engine->GetParamText(kGain, nullptr), E_POINTER);
  // The index is checked first.
  EXPECT_EQ(engine->GetParam(kSlots, nullptr), E_INVALIDARG);
  EXPECT_EQ(engine->GetParamInfo(kPublished, nullptr), E_INVALIDARG);
  EXPECT_EQ(engine->GetParamText(kPublished, nullptr), E_INVALIDARG);
}

TEST_F(ParamValues, FreshEngineHoldsNeutralValues) {
  const ParamTable& table = GainEffectTable();
  for (DWORD i = 0; i < kPublished; ++i) {
    EXPECT_FLOAT_EQ(Get(i), table.records[i].neutral) << "slot " << i;
    // Without an envelope the value is parked: it holds until an envelope runs.
    EXPECT_TRUE(engine->Slot(i).overridden.load()) << "slot " << i;
  }
  EXPECT_EQ(Internal(kEnabled), 1.0f);
  EXPECT_EQ(Internal(kGain), 1.0f);
  EXPECT_EQ(Internal(kSteps), 3.0f);
  EXPECT_FLOAT_EQ(Internal(kTime), 0.25f);
}

struct MappingCase {
  const char* what;
  DWORD index;
  float host;
  float internal;  // what the effect reads
  float readBack;  // what GetParam reports
};

// Gain: 0..200 host, 0..2 internal. Steps: integer 0..10 on both sides. Mode: enumeration
// 0..2. Time: 1..1000 ms host, 0.001..1 s internal (an offset range on both sides).
const MappingCase kMappings[] = {
    {"bool just below half", kEnabled, 0.49f, 0, 0},
    {"bool at half", kEnabled, 0.5f, 1, 1},
    {"bool far above range", kEnabled, 7.0f, 1, 1},
    {"bool below range", kEnabled, -3.0f, 0, 0},
    {"float mid", kGain, 100.0f, 1.0f, 100.0f},
    {"float quarter", kGain, 50.0f, 0.5f, 50.0f},
    {"float above range", kGain, 300.0f, 3.0f, 300.0f},
    {"float below range", kGain, -50.0f, -0.5f, -50.0f},
    {"float offset range low", kTime, 1.0f, 0.001f, 1.0f},
    {"float offset range high", kTime, 1000.0f, 1.0f, 1000.0f},
    {"int rounds down below half", kSteps, 1.4f, 1, 1},
    {"int rounds up at half", kSteps, 1.5f, 2, 2},
    {"int half rounds up, not to even", kSteps, 2.5f, 3, 3},
    {"int negative half rounds up", kSteps, -1.5f, -1, -1},
    {"int negative rounds down", kSteps, -1.6f, -2, -2},
    {"int above range", kSteps, 12.6f, 13, 13},
    {"enum rounds down below half", kMode, 1.4f, 1, 1},
    {"enum rounds up at half", kMode, 1.5f, 2, 2},
    {"enum above range", kMode, 5.0f, 5, 5},
};

TEST_F(ParamValues, SetParamMapsHostToInternalAndBack) {
  for (const MappingCase& c : kMappings) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(engine->SetParam(c.index, c.host), S_OK);
    EXPECT_FLOAT_EQ(Internal(c.index), c.internal);
    EXPECT_FLOAT_EQ(Get(c.index), c.readBack);
  }
}

// The all-zero slot has an empty range: its values are not-a-number both ways, and are
// still stored and reported without an error.
TEST_F(ParamValues, UnusedSlotHoldsNaN) {
  EXPECT_TRUE(std::isnan(Get(kUnused)));
  EXPECT_EQ(engine->SetParam(kUnused, 5.0f), S_OK);
  EXPECT_TRUE(std::isnan(Get(kUnused)));
  EXPECT_TRUE(std::isnan(Internal(kUnused)));
}

// Non-numbers never reach a published value, by SetParam or by an envelope; the slot keeps
// what it held. Unpublished slots take what they are given.
TEST_F(ParamValues, PublishedValuesAreNumbers) {
  const float kInfinity = std::numeric_limits<float>::infinity();
  for (const float bad : {kNaN, kInfinity, -kInfinity}) {
    EXPECT_EQ(engine->SetParam(kGain, bad), E_INVALIDARG);
    EXPECT_EQ(Get(kGain), 100.0f);
    const EnvelopeSegment segments[] = {{0, 100, 10, 20, MP_CURVE_LINEAR, 0}, {100, 200, 20, bad, MP_CURVE_LINEAR, 0}};
    EXPECT_EQ(engine->AddEnvelope(kGain, 2, segments), E_INVALIDARG);
    EXPECT_EQ(engine->AddEnvelope(kAllParams, 2, segments), E_INVALIDARG);
  }
  EXPECT_TRUE(engine->Slot(kGain).CopySegments().empty()) << "a refused list adds nothing";
  EXPECT_EQ(engine->SetParam(kUnused, kNaN), S_OK);
}

// Readings come from the table's list: published slots only, cut to the buffer.
TEST(ParamReadings, StatusesAndText) {
  static constexpr ParamDesc kRecords[] = {EnabledParam(), FloatParam(u"Delay", 0, 100, 10, u"ms", 0, 1), kUnusedSlot};
  static constexpr ParamReading kReadings[] = {{1, "tenths of a millisecond"}};
  auto engine = ComPtr<ParamAutomation>::Adopt(ParamAutomation::Create(nullptr, ParamTable{kRecords, 2, kReadings}));
  ASSERT_TRUE(engine);
  char text[8] = "garbage";
  EXPECT_EQ(engine->GetReading(1, text, sizeof text), S_OK);
  EXPECT_STREQ(text, "tenths ");
  EXPECT_EQ(engine->GetReading(0, text, sizeof text), S_FALSE);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(engine->GetReading(2, text, sizeof text), E_INVALIDARG);
  EXPECT_EQ(engine->GetReading(1, text, 0), E_INVALIDARG);
  EXPECT_EQ(engine->GetReading(1, nullptr, 8), E_POINTER);
}

// Units and governors come from the same list, in its order, until S_FALSE; an entry with
// units and no text has no reading.
TEST(ParamReadings, UnitsAndGovernorsInOrder) {
  static constexpr ParamDesc kRecords[] = {EnabledParam(), FloatParam(u"Level", 0, 200, 100, u"%", 0, 2),
                                           FloatParam(u"Pitch", 0, 100, 50, u"", 3, 10), kUnusedSlot};
  static constexpr ParamReading kReadings[] = {
      {1, nullptr, {ScaledUnit("%", 1), DecibelUnit(100)}, {{0, 1, 1}}},
      {2, "logarithmic", {LogUnit("Hz", kRecords[2])}},
  };
  auto engine = ComPtr<ParamAutomation>::Adopt(ParamAutomation::Create(nullptr, ParamTable{kRecords, 3, kReadings}));
  ASSERT_TRUE(engine);
  char text[16];
  EXPECT_EQ(engine->GetReading(1, text, sizeof text), S_FALSE);
  ParamUnitInfo unit{};
  ASSERT_EQ(engine->GetUnit(1, 1, &unit), S_OK);
  EXPECT_STREQ(unit.name, "dB");
  EXPECT_EQ(unit.scale, kUnitDecibels);
  EXPECT_EQ(unit.factor, 100);
  EXPECT_EQ(engine->GetUnit(1, 2, &unit), S_FALSE);
  // ln Hz from 3 to 10 across the host's 0 to 100: host = (ln Hz - 3) × 100 / 7.
  ASSERT_EQ(engine->GetUnit(2, 0, &unit), S_OK);
  EXPECT_EQ(unit.scale, kUnitLogarithmic);
  EXPECT_DOUBLE_EQ(unit.factor, 100.0 / 7);
  EXPECT_DOUBLE_EQ(unit.offset, -300.0 / 7);
  ParamGovernorInfo governor{};
  ASSERT_EQ(engine->GetGovernor(1, 0, &governor), S_OK);
  EXPECT_EQ(governor.index, 0u);
  EXPECT_EQ(engine->GetGovernor(1, 1, &governor), S_FALSE);
  EXPECT_EQ(engine->GetGovernor(0, 0, &governor), S_FALSE);
  EXPECT_EQ(engine->GetUnit(3, 0, &unit), E_INVALIDARG);
  EXPECT_EQ(engine->GetGovernor(3, 0, &governor), E_INVALIDARG);
  EXPECT_EQ(engine->GetUnit(1, 0, nullptr), E_POINTER);
  EXPECT_EQ(engine->GetGovernor(1, 0, nullptr), E_POINTER);
}

// A set value holds instead of a running envelope, without the envelope's ramp.
TEST_F(ParamValues, SetParamOverridesARunningEnvelope) {
  const EnvelopeSegment rise{0, 10'000'000, 0.0f, 200.0f, MP_CURVE_LINEAR, 0};
  ASSERT_EQ(engine->AddEnvelope(kGain, 1, &rise), S_OK);
  engine->UpdateParams(22050);  // half way through at 44.1 kHz
  ParamSlot& slot = engine->Slot(kGain);
  ASSERT_FALSE(slot.overridden.load());
  ASSERT_NE(slot.ReadRamp().slope, 0.0);
  ASSERT_NEAR(Get(kGain), 100.0f, 0.01f);

  ASSERT_EQ(engine->SetParam(kGain, 50.0f), S_OK);
  EXPECT_TRUE(slot.overridden.load());
  EXPECT_EQ(slot.overrideValue.load(), 0.5f);
  EXPECT_EQ(slot.value.load(), 0.5f);
  EXPECT_EQ(slot.slope.load(), 0.0);
  EXPECT_EQ(slot.slope2.load(), 0.0);
  EXPECT_EQ(Internal(kGain), 0.5f);
  EXPECT_EQ(Get(kGain), 50.0f);
  EXPECT_EQ(slot.CopySegments().size(), 1u);  // the envelope itself stays
}

TEST_F(ParamValues, GetParamInfoCopiesExactlyTheStandardRecord) {
  const ParamTable& table = GainEffectTable();
  for (DWORD i = 0; i < kPublished; ++i) {
    SCOPED_TRACE(i);
    // Room for the whole internal record, so that a copy past 148 bytes shows.
    alignas(ParamDesc) unsigned char buffer[sizeof(ParamDesc)];
    std::memset(buffer, 0xCD, sizeof buffer);
    ASSERT_EQ(engine->GetParamInfo(i, reinterpret_cast<MP_PARAMINFO*>(buffer)), S_OK);
    EXPECT_EQ(std::memcmp(buffer, &table.records[i], sizeof(MP_PARAMINFO)), 0);
    for (std::size_t b = sizeof(MP_PARAMINFO); b < sizeof buffer; ++b) {
      ASSERT_EQ(buffer[b], 0xCD) << "byte " << b << " written";
    }
  }

  MP_PARAMINFO info{};
  ASSERT_EQ(engine->GetParamInfo(kGain, &info), S_OK);
  EXPECT_EQ(info.type, MPT_FLOAT);
  EXPECT_EQ(info.caps, 15u);
  EXPECT_EQ(info.min, 0.0f);
  EXPECT_EQ(info.max, 200.0f);
  EXPECT_EQ(info.neutral, 100.0f);
  EXPECT_EQ(std::u16string_view(info.unit), u"%");
  EXPECT_EQ(std::u16string_view(info.label), u"Gain");
  ASSERT_EQ(engine->GetParamInfo(kEnabled, &info), S_OK);
  EXPECT_EQ(info.type, MPT_BOOL);
  EXPECT_EQ(info.neutral, 1.0f);
  EXPECT_EQ(std::u16string_view(info.label), u"Enabled");
  ASSERT_EQ(engine->GetParamInfo(kMode, &info), S_OK);
  EXPECT_EQ(info.type, MPT_ENUM);
  EXPECT_EQ(info.unit[0], 0);
}

struct TextCase {
  DWORD index;
  std::u16string_view units;  // every unit of the list, its zeros and final terminator included
};

const TextCase kTexts[] = {
    {kSteps, u"Steps\0\0\0"sv},
    {kEnabled, u"Enabled\0\0\0"sv},
    {kGain, u"Gain\0%\0\0"sv},
    {kTime, u"Time\0ms\0\0"sv},
    {kMode, u"Mode\0\0Soft\0Hard\0Off\0\0"sv},
};

TEST_F(ParamValues, GetParamTextLayouts) {
  for (const TextCase& c : kTexts) {
    SCOPED_TRACE(c.index);
    WCHAR* text = nullptr;
    ASSERT_EQ(engine->GetParamText(c.index, &text), S_OK);
    ASSERT_NE(text, nullptr);
    for (std::size_t i = 0; i < c.units.size(); ++i) {
      EXPECT_EQ(static_cast<int>(text[i]), static_cast<int>(c.units[i])) << "unit " << i;
    }
    CoTaskMemFree(text);
  }
}

TEST_F(ParamValues, TimeFormats) {
  constexpr GUID kReferenceTime = MakeGuid("{93AD712B-DAA0-4FFE-BC81-B0CE500FCDD9}");
  GUID nearMiss = kReferenceTime;
  nearMiss.Data4[7] ^= 1;

  DWORD count = 0;
  EXPECT_EQ(engine->GetNumTimeFormats(&count), S_OK);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(engine->GetNumTimeFormats(nullptr), E_POINTER);

  GUID format{};
  EXPECT_EQ(engine->GetSupportedTimeFormat(0, &format), S_OK);
  EXPECT_EQ(format, kReferenceTime);
  EXPECT_EQ(engine->GetSupportedTimeFormat(1, &format), E_INVALIDARG);
  EXPECT_EQ(engine->GetSupportedTimeFormat(0, nullptr), E_POINTER);

  EXPECT_EQ(engine->SetTimeFormat(nearMiss, 0), E_INVALIDARG);
  EXPECT_EQ(engine->SetTimeFormat(IID_IMediaParams, 0), E_INVALIDARG);
  EXPECT_EQ(engine->SetTimeFormat(kReferenceTime, 123), S_OK);

  format = {};
  MP_TIMEDATA data = 0xDEADBEEF;
  EXPECT_EQ(engine->GetCurrentTimeFormat(&format, &data), S_OK);
  EXPECT_EQ(format, kReferenceTime);
  EXPECT_EQ(data, 0xDEADBEEFu);  // the format has no data to report
  EXPECT_EQ(engine->GetCurrentTimeFormat(&format, nullptr), S_OK);
  EXPECT_EQ(engine->GetCurrentTimeFormat(nullptr, &data), E_POINTER);
}

}  // namespace
