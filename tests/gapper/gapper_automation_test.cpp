// The gapper's parameter automation and saved settings: the table, the results past the slots
// (no address written where none fits; the page's typed accessors hand out the very
// records the engine plays), and the payload of values, pattern-data flag, bank and map.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "gapper/effect.h"
#include "gapper/params.h"
#include "platform/memory_stream.h"
#include "tests/gapper/gapper_rig.h"

namespace {
using namespace gapper;

// Bytes that precede the payload in a saved state; every offset below counts from the start of the
// saved bytes.
constexpr std::size_t kVersionBytes = 24;
// The test checks both GetSizeMax and the length of an actual save against kVersionBytes +
// kPayloadBytes, so the size is fixed whatever the records hold.
constexpr std::size_t kPayloadBytes = 10416;
// The payload starts with the slot count at offset 0 and the pattern-data flag at offset 44, so
// the bank begins right after the flag's four bytes: 24 + 44 + 4 = 72.
constexpr std::size_t kBankOffset = kVersionBytes + 48;
// The map follows the bank with no gap, which the byte comparisons of both records rely on.
constexpr std::size_t kMapOffset = kBankOffset + sizeof(PatternBank);

// A failed save is only an EXPECT here, so the caller still gets whatever bytes the stream holds
// and the test goes on.
std::vector<std::uint8_t> Save(Gapper& effect) {
  auto stream = ComPtr<MemoryStream>::Adopt(MemoryStream::Create());
  EXPECT_EQ(effect.Save(stream.Get(), 1), S_OK);
  return stream->Bytes();
}

// The bytes are taken by value so a test can hand in a trimmed copy while keeping the saved
// original for comparison.
HRESULT Load(Gapper& effect, std::vector<std::uint8_t> bytes) {
  auto stream = ComPtr<MemoryStream>::Adopt(MemoryStream::Create(std::move(bytes)));
  return effect.Load(stream.Get());
}

// Distinct contents for every byte of the bank and the map.
void Scramble(PatternBank& bank, NoteMap& notes) {
  // Every length lands in 1..kSteps: pattern 5 gets 1 + 35 % kSteps. Values run through (p * 32 +
  // s) % 97 over 96, staying within 0..1, and flags cycle through 0, 1 and 2.
  for (int p = 0; p < kPatterns; ++p) {
    bank[static_cast<std::size_t>(p)].length = 1 + (p * 7) % kSteps;
    for (int s = 0; s < kSteps; ++s) {
      bank[static_cast<std::size_t>(p)].value[s] = static_cast<float>((p * 32 + s) % 97) / 96.0f;
      bank[static_cast<std::size_t>(p)].flags[s] = (p + s) % 3;
    }
  }
  // Pattern indices stay inside 0..31 while the speeds and release factors differ per key, so a
  // misplaced map entry shows up in the byte comparison.
  for (int k = 0; k < kKeys; ++k) notes[static_cast<std::size_t>(k)] = {(k * 5) % 32, 0.5f + k, 2.0f, 0.25f * k};
}
}  // namespace

// The host sees four parameters, but there are five slots; the fifth, index 4, is exercised in the
// next test.
TEST_F(GapperTest, TableAndIdentity) {
  ASSERT_NO_FATAL_FAILURE(Make());
  ParamAutomation& automation = gapper->Automation();
  DWORD count = 0;
  ASSERT_EQ(automation.GetParamCount(&count), S_OK);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(automation.SlotCount(), 5u);
  const struct {
    std::uint32_t index;
    const char16_t* label;
    const char16_t* unit;
    // Each internal value is the host default divided by the maximum: 100 ms over 10000 gives
    // 0.01, and 1000 over 10000 gives 0.1.
    float min, max, neutral, internal;  // the internal value at the default
  } params[] = {{kEnabled, u"Enabled", u"", 0, 1, 1, 1},
                {kDefaultGain, u"DefaultGain", u"%", 0, 100, 100, 1},
                {kAttackTime, u"AttackTime", u"ms", 0, 10000, 100, 0.01f},
                {kReleaseTime, u"ReleaseTime", u"ms", 0, 10000, 1000, 0.1f}};
  for (const auto& p : params) {
    MP_PARAMINFO info;
    ASSERT_EQ(automation.GetParamInfo(p.index, &info), S_OK);
    EXPECT_EQ(std::u16string(info.label), p.label);
    EXPECT_EQ(std::u16string(info.unit), p.unit);
    EXPECT_EQ(info.caps, kSuiteCurveCaps);
    EXPECT_EQ(info.min, p.min);
    EXPECT_EQ(info.max, p.max);
    EXPECT_EQ(info.neutral, p.neutral);
    EXPECT_EQ(automation.Slot(p.index).CurrentValue(), p.internal);
  }
  CLSID clsid{};
  ASSERT_EQ(gapper->GetClassID(&clsid), S_OK);
  EXPECT_EQ(FormatGuid(clsid), "{530711EB-70E4-47CD-AF5A-F36F358A1127}");
  EXPECT_EQ(FormatGuid(kClass.pageClsid), "{A204E764-7F59-4D50-9DFD-25070AEEB31F}");
  EXPECT_STREQ(kClass.displayName, "Vantrel Gapper");
  EXPECT_STREQ(kClass.pageName, "VtChopper Properties");
  EXPECT_STREQ(kClass.hostListKey, "MfxSoftSynths\\");
  EXPECT_EQ(kRatios.front().value, 1.0f / 128);
  EXPECT_STREQ(kRatios[10].label, "x1");
  EXPECT_STREQ(kRatios.back().label, "x8");
}

TEST_F(GapperTest, IndicesPastTheSlotsAnswerWithoutWritingAnAddress) {
  ASSERT_NO_FATAL_FAILURE(Make());
  IMediaParams& params = gapper->Automation();
  // Indices 5 to 7 lie past the slots yet still answer S_OK; they write four zero bytes and reject
  // a null pointer.
  for (const DWORD index : {5u, 6u, 7u}) {
    float value = 123.0f;
    EXPECT_EQ(params.GetParam(index, &value), S_OK) << index;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(value), 0u) << index << ": four zero bytes, no address";
    EXPECT_EQ(params.GetParam(index, nullptr), E_POINTER) << index;
  }
  // Index 8 fails with E_INVALIDARG even with a null pointer, so the range check comes before the
  // pointer check.
  EXPECT_EQ(params.GetParam(8, nullptr), E_INVALIDARG) << "the index is judged first";
  float spare = 0;
  // Slot 4 reads as NaN but accepts SetParam.
  EXPECT_EQ(params.GetParam(4, &spare), S_OK);
  EXPECT_TRUE(std::isnan(spare));
  EXPECT_EQ(params.SetParam(4, 1), S_OK);
  for (const DWORD index : {5u, 6u, 7u, 8u}) EXPECT_EQ(params.SetParam(index, 1), E_INVALIDARG) << index;
  // The accessors hand out the records the engine plays.
  GapperAutomation& blocks = gapper->Blocks();
  // Pointer identity means an edit made through the page's accessors is what the engine plays.
  EXPECT_EQ(&blocks.Notes(), &Notes());
  EXPECT_EQ(&blocks.Patterns(), &Patterns());
}

TEST_F(GapperTest, SavedSettingsHoldTheValuesTheBankAndTheMap) {
  ASSERT_NO_FATAL_FAILURE(Make());
  Scramble(Patterns(), Notes());
  Set(kDefaultGain, 40);
  Set(kReleaseTime, 2500);
  std::uint64_t size = 0;
  ASSERT_EQ(gapper->GetSizeMax(&size), S_OK);
  EXPECT_EQ(size, kVersionBytes + kPayloadBytes);
  const std::vector<std::uint8_t> saved = Save(*gapper);
  ASSERT_EQ(saved.size(), kVersionBytes + kPayloadBytes);
  std::int32_t slots = 0, flag = -1;
  // The slot count at the payload's start equals SlotCount(), not the four parameters the host
  // sees.
  std::memcpy(&slots, saved.data() + kVersionBytes, 4);
  std::memcpy(&flag, saved.data() + kVersionBytes + 44, 4);
  EXPECT_EQ(slots, 5);
  // A flag of 0 marks that the bank and map follow.
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(std::memcmp(saved.data() + kBankOffset, Patterns().data(), sizeof(PatternBank)), 0);
  EXPECT_EQ(std::memcmp(saved.data() + kMapOffset, Notes().data(), sizeof(NoteMap)), 0);

  ASSERT_NO_FATAL_FAILURE(Make());
  ASSERT_EQ(Load(*gapper, saved), S_OK);
  // Reloading and saving again gives identical bytes, and the 40 % host value comes back as 0.4.
  EXPECT_EQ(Save(*gapper), saved);
  EXPECT_EQ(gapper->Automation().Slot(kDefaultGain).CurrentValue(), 0.4f);
}

// The values are read before the flag: a nonzero flag (1 or -7) returns S_OK and leaves the bank
// at its defaults. A cut inside the map returns E_FAIL after the bank has already been copied in.
TEST_F(GapperTest, AStateWithoutPatternDataOrCutShortKeepsWhatItDoesNotCarry) {
  ASSERT_NO_FATAL_FAILURE(Make());
  Scramble(Patterns(), Notes());
  Set(kDefaultGain, 40);
  std::vector<std::uint8_t> saved = Save(*gapper);
  const struct {
    const char* name;
    std::int32_t flag;
    std::size_t length;
    HRESULT result;
    bool bankLoaded;
  } cases[] = {{"flag 1", 1, saved.size(), S_OK, false},
               {"flag -7, nothing after it", -7, kBankOffset, S_OK, false},
               {"cut in the map", 0, saved.size() - 1, E_FAIL, true},
               {"cut before the flag", 0, kVersionBytes + 44, E_FAIL, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes = saved;
    // The flag is written before the resize, so the "cut before the flag" case, at length 24 + 44,
    // drops the flag it just wrote.
    std::memcpy(bytes.data() + kVersionBytes + 44, &c.flag, 4);
    bytes.resize(c.length);
    ASSERT_NO_FATAL_FAILURE(Make());
    // The fresh gapper's bank is copied before Load so that cases which must not touch the bank
    // can be compared against it.
    const PatternBank defaults = Patterns();
    EXPECT_EQ(Load(*gapper, bytes), c.result);
    EXPECT_EQ(gapper->Automation().Slot(kDefaultGain).CurrentValue(), 0.4f) << "the values come first";
    EXPECT_EQ(std::memcmp(Patterns().data(), c.bankLoaded ? saved.data() + kBankOffset
                                                           : reinterpret_cast<const std::uint8_t*>(defaults.data()),
                          sizeof(PatternBank)),
              0);
  }
}
