// Saved settings of a filter: the bytes it writes, what it restores from host streams
// (well-formed, short, malformed) and how it treats a stream that fails or fills up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/memory_stream.h"
#include "tests/support/gain_effect.h"

using namespace std::string_view_literals;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr DWORD kEnabled = 0;
constexpr DWORD kGain = 1;
constexpr DWORD kSteps = 13;
constexpr DWORD kMode = 14;
constexpr DWORD kUnused = 16;
constexpr DWORD kSlots = 17;
// Save's last argument: whether the saved state counts as clean afterwards.
constexpr BOOL kMarkDirty = 0;
constexpr BOOL kClearDirty = 1;
constexpr std::size_t kSavedSize = 24 + 4 + 8 * kSlots;  // 164

// The host values of a fresh gain effect, slot by slot; the unused slot's is not-a-number.
constexpr float kDefaults[kSlots - 1] = {1, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 250};

// Host values the load cases start from.
constexpr float kBefore[kSlots - 1] = {1, 150, 42, 42, 42, 42, 42, 42, 42, 42, 42, 42, 42, 5, 1, 500};

// Builds the bytes of a saved setting piece by piece.
class StreamBuilder {
 public:
  StreamBuilder& Version(std::u16string_view text) {
    for (const char16_t unit : text) {
      bytes_.push_back(static_cast<std::uint8_t>(unit & 0xFF));
      bytes_.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return *this;
  }
  StreamBuilder& Int(std::int32_t value) { return Raw(&value, 4); }
  StreamBuilder& Float(float value) { return Raw(&value, 4); }
  StreamBuilder& Pair(std::int32_t index, float value) { return Int(index).Float(value); }
  // Drops the last `count` bytes, as a stream cut off there.
  StreamBuilder& Cut(std::size_t count) {
    bytes_.resize(bytes_.size() - count);
    return *this;
  }
  const Bytes& bytes() const { return bytes_; }

 private:
  StreamBuilder& Raw(const void* data, std::size_t size) {
    const auto* from = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), from, from + size);
    return *this;
  }
  Bytes bytes_;
};

ComPtr<MemoryStream> StreamOver(Bytes bytes) {
  return ComPtr<MemoryStream>::Adopt(MemoryStream::Create(std::move(bytes)));
}

float FloatAt(const Bytes& bytes, std::size_t offset) {
  float value;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

// A failure of the host medium itself, distinct from every status the filter makes.
constexpr HRESULT kBroken = MakeStatus(0x80030103);

// A stream that moves bytes normally until `budget` is spent, then fails every call with
// `failure`, as a host medium that breaks part way.
class BreakingStream final : public IStream {
 public:
  BreakingStream(Bytes content, std::size_t budget, HRESULT failure)
      : content_(std::move(content)), budget_(budget), failure_(failure) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE Read(void* data, ULONG bytes, ULONG* bytesRead) override {
    if (bytesRead) *bytesRead = 0;
    if (used_ + bytes > budget_) return failure_;
    std::memcpy(data, content_.data() + used_, bytes);
    used_ += bytes;
    if (bytesRead) *bytesRead = bytes;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG bytes, ULONG* bytesWritten) override {
    if (bytesWritten) *bytesWritten = 0;
    if (used_ + bytes > budget_) return failure_;
    used_ += bytes;
    if (bytesWritten) *bytesWritten = bytes;
    return S_OK;
  }

 private:
  Bytes content_;
  std::size_t used_ = 0;
  std::size_t budget_;
  HRESULT failure_;
};

class Persistence : public ::testing::Test {
 protected:
  void SetUp() override { filter = MakeFilter(); }

  static ComPtr<GainEffect> MakeFilter() {
    GainEffect* raw = nullptr;
    EXPECT_EQ(CreateEffectFilter(&raw), S_OK);
    return ComPtr<GainEffect>::Adopt(raw);
  }
  static float Get(GainEffect& effect, DWORD index) {
    float value = -12345.0f;
    EXPECT_EQ(effect.Automation().GetParam(index, &value), S_OK);
    return value;
  }
  static Bytes Saved(GainEffect& effect) {
    auto stream = StreamOver({});
    EXPECT_EQ(effect.Save(stream.Get(), kMarkDirty), S_OK);
    return stream->Bytes();
  }
  HRESULT Load(const Bytes& bytes) { return filter->Load(StreamOver(bytes).Get()); }

  ComPtr<GainEffect> filter;
};

TEST_F(Persistence, SavesTheDefaultStateExactly) {
  StreamBuilder expected;
  expected.Version(u"00000000000 ").Int(kSlots);
  for (DWORD i = 0; i < kUnused; ++i) expected.Pair(static_cast<std::int32_t>(i), kDefaults[i]);
  expected.Int(kUnused);

  const Bytes saved = Saved(*filter);
  ASSERT_EQ(saved.size(), kSavedSize);
  ASSERT_EQ(expected.bytes().size(), kSavedSize - 4);
  // Everything but the last value, which is a not-a-number and compared by kind only.
  EXPECT_EQ(Bytes(saved.begin(), saved.end() - 4), expected.bytes());
  EXPECT_TRUE(std::isnan(FloatAt(saved, kSavedSize - 4)));
}

TEST_F(Persistence, SizeAndClassId) {
  std::uint64_t size = 0;
  EXPECT_EQ(filter->GetSizeMax(&size), S_OK);
  EXPECT_EQ(size, kSavedSize);
  EXPECT_EQ(filter->ParamDataSize(), kSavedSize - 24);

  CLSID clsid{};
  EXPECT_EQ(filter->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, MakeGuid("{5C7C1A0E-3B4D-4E0B-9E57-8F0E6A1D2C31}"));
  EXPECT_EQ(filter->GetClassID(nullptr), E_POINTER);
}

// Only Save moves the dirty flag; edits and loads leave it as it is.
TEST_F(Persistence, DirtyFlagFollowsSaves) {
  EXPECT_EQ(filter->IsDirty(), S_FALSE);
  filter->Automation().SetParam(kGain, 50.0f);
  EXPECT_EQ(filter->IsDirty(), S_FALSE);

  auto stream = StreamOver({});
  ASSERT_EQ(filter->Save(stream.Get(), kMarkDirty), S_OK);
  EXPECT_EQ(filter->IsDirty(), S_OK);
  EXPECT_EQ(Load(stream->Bytes()), S_OK);
  EXPECT_EQ(filter->IsDirty(), S_OK);

  ASSERT_EQ(filter->Save(StreamOver({}).Get(), kClearDirty), S_OK);
  EXPECT_EQ(filter->IsDirty(), S_FALSE);
  EXPECT_EQ(Load(stream->Bytes()), S_OK);
  EXPECT_EQ(filter->IsDirty(), S_FALSE);
}

TEST_F(Persistence, NullStream) {
  EXPECT_EQ(filter->Load(nullptr), E_POINTER);
  EXPECT_EQ(filter->Save(nullptr, kMarkDirty), E_POINTER);
  EXPECT_EQ(filter->IsDirty(), S_FALSE);
  EXPECT_EQ(filter->GetSizeMax(nullptr), E_POINTER);
}

TEST_F(Persistence, SaveThenLoadRoundTripsEveryValue) {
  // Off-grid, out-of-range and negative values, so that nothing survives by accident.
  auto& automation = filter->Automation();
  automation.SetParam(kEnabled, 0.0f);
  automation.SetParam(kGain, 37.3f);
  for (DWORD i = 2; i < kSteps; ++i) automation.SetParam(i, 3.3f * static_cast<float>(i) - 10.0f);
  automation.SetParam(kSteps, 12.0f);
  automation.SetParam(kMode, 2.0f);
  automation.SetParam(15, 777.7f);
  const Bytes first = Saved(*filter);

  auto restored = MakeFilter();
  ASSERT_EQ(restored->Load(StreamOver(first).Get()), S_OK);
  for (DWORD i = 0; i < kUnused; ++i) {
    const float before = Get(*filter, i);
    const float after = Get(*restored, i);
    EXPECT_EQ(std::memcmp(&before, &after, 4), 0) << "slot " << i << ": " << before << " vs " << after;
  }
  EXPECT_TRUE(std::isnan(Get(*restored, kUnused)));
  EXPECT_EQ(Saved(*restored), first);
}

// Loaded values go in as set values: they hold over an envelope that was running, and the
// envelope itself stays.
TEST_F(Persistence, LoadedValuesOverrideEnvelopes) {
  auto& automation = filter->Automation();
  const EnvelopeSegment rise{0, 10'000'000, 0.0f, 200.0f, MP_CURVE_LINEAR, 0};
  ASSERT_EQ(automation.AddEnvelope(kGain, 1, &rise), S_OK);
  automation.UpdateParams(22050);
  ASSERT_FALSE(automation.Slot(kGain).overridden.load());

  ASSERT_EQ(Load(StreamBuilder().Version(u"00000000000 ").Int(1).Pair(kGain, 50).bytes()), S_OK);
  EXPECT_TRUE(automation.Slot(kGain).overridden.load());
  EXPECT_EQ(automation.Slot(kGain).CurrentValue(), 0.5f);
  EXPECT_EQ(automation.Slot(kGain).ReadRamp().slope, 0.0);
  EXPECT_EQ(Get(*filter, kGain), 50.0f);
  EXPECT_EQ(automation.Slot(kGain).CopySegments().size(), 1u);
}

struct LoadCase {
  const char* what;
  Bytes stream;
  HRESULT status;
  std::optional<std::int32_t> version;  // LoadedVersion afterwards, when the field was read
  std::vector<std::pair<DWORD, float>> changed;  // slots the load set
};

std::vector<LoadCase> LoadCases() {
  constexpr std::u16string_view kZero = u"00000000000 ";
  using B = StreamBuilder;
  // Three pairs that move Enabled, Gain and Steps.
  const auto three = [](std::u16string_view version, std::int32_t count) {
    return B().Version(version).Int(count).Pair(0, 0).Pair(1, 50).Pair(13, 7);
  };
  const std::vector<std::pair<DWORD, float>> allThree = {{kEnabled, 0}, {kGain, 50}, {kSteps, 7}};
  return {
      {"only Enabled listed", B().Version(kZero).Int(1).Pair(0, 0).bytes(), S_OK, 0, {{kEnabled, 0}}},
      {"version 1", three(u"00000000001 ", 3).bytes(), S_OK, 1, allThree},
      {"most negative version", three(u"-2147483648 ", 3).bytes(), S_OK, INT32_MIN, allThree},
      {"negative version", three(u"-0000000007 ", 3).bytes(), S_OK, -7, allThree},
      {"version ended by tab", three(u"00000000003\t", 3).bytes(), S_OK, 3, allThree},
      {"version ended by line feed", three(u"00000000003\n", 3).bytes(), S_OK, 3, allThree},
      {"version ended by carriage return", three(u"00000000003\r", 3).bytes(), S_OK, 3, allThree},
      {"version ended by zero", three(u"00000000003\0"sv, 3).bytes(), S_OK, 3, allThree},
      {"short version field", three(u"42 ", 3).bytes(), S_OK, 42, allThree},
      {"bad version terminator", three(u"00000000000x", 3).bytes(), VFW_E_INVALID_FILE_FORMAT, {}, {}},
      {"version with plus sign", three(u"+0000000001 ", 3).bytes(), VFW_E_INVALID_FILE_FORMAT, {}, {}},
      {"minus without digits", three(u"-x", 3).bytes(), VFW_E_INVALID_FILE_FORMAT, {}, {}},
      {"empty stream", {}, E_FAIL, {}, {}},
      {"cut inside the version field", B().Version(kZero).Cut(1).bytes(), E_FAIL, {}, {}},
      {"version without terminator", B().Version(u"00000000000").bytes(), E_FAIL, {}, {}},
      {"no count", B().Version(u"00000000009 ").bytes(), E_FAIL, 9, {}},
      {"cut inside the count", B().Version(kZero).Int(1).Cut(1).bytes(), E_FAIL, 0, {}},
      {"count larger than pairs", three(kZero, 4).bytes(), E_FAIL, 0, allThree},
      {"cut inside a value", three(kZero, 3).Cut(2).bytes(), E_FAIL, 0, {{kEnabled, 0}, {kGain, 50}}},
      {"cut after an index", three(kZero, 3).Cut(4).bytes(), E_FAIL, 0, {{kEnabled, 0}, {kGain, 50}}},
      {"cut inside an index", three(kZero, 3).Cut(6).bytes(), E_FAIL, 0, {{kEnabled, 0}, {kGain, 50}}},
      {"count 0", three(kZero, 0).bytes(), S_OK, 0, {}},
      {"count -1", three(kZero, -1).bytes(), S_OK, 0, {}},
      {"most negative count", three(kZero, INT32_MIN).bytes(), S_OK, 0, {}},
      {"indices out of range are skipped",
       B().Version(kZero).Int(4).Pair(-1, 5).Pair(17, 5).Pair(1, 50).Pair(13, 7).bytes(), S_OK, 0,
       {{kGain, 50}, {kSteps, 7}}},
      {"fewer pairs than slots, then trailing bytes",
       B().Version(kZero).Int(1).Pair(1, 50).Pair(13, 7).bytes(), S_OK, 0, {{kGain, 50}}},
      {"values are not validated", B().Version(kZero).Int(2).Pair(1, 500).Pair(14, 9).bytes(), S_OK,
       0, {{kGain, 500}, {kMode, 9}}},
  };
}

TEST_F(Persistence, LoadCases) {
  for (const LoadCase& c : LoadCases()) {
    SCOPED_TRACE(c.what);
    filter = MakeFilter();
    // Start away from the defaults, so that a load that resets unlisted slots shows.
    for (DWORD i = 0; i < kUnused; ++i) filter->Automation().SetParam(i, kBefore[i]);
    ASSERT_EQ(filter->LoadedVersion(), 0);
    EXPECT_EQ(Load(c.stream), c.status);
    // A version field that failed to read keeps nothing.
    EXPECT_EQ(filter->LoadedVersion(), c.version.value_or(0));

    for (DWORD i = 0; i < kUnused; ++i) {
      float expected = kBefore[i];
      for (const auto& [slot, value] : c.changed) {
        if (slot == i) expected = value;
      }
      EXPECT_FLOAT_EQ(Get(*filter, i), expected) << "slot " << i;
    }
    EXPECT_TRUE(std::isnan(Get(*filter, kUnused)));
  }
}

// The version field's own read failure comes back as the stream gave it; failures in the
// parameter data are E_FAIL. Pairs before the failure stay applied.
TEST_F(Persistence, StreamFailuresWhileLoading) {
  const Bytes good =
      StreamBuilder().Version(u"00000000000 ").Int(2).Pair(1, 50).Pair(13, 7).bytes();
  struct Case {
    std::size_t budget;
    HRESULT status;
    float gain;
  };
  for (const Case& c : {Case{0, kBroken, 100}, Case{10, kBroken, 100}, Case{22, kBroken, 100},
                        Case{24, E_FAIL, 100}, Case{36, E_FAIL, 50}}) {
    SCOPED_TRACE(c.budget);
    filter = MakeFilter();
    BreakingStream stream(good, c.budget, kBroken);
    EXPECT_EQ(filter->Load(&stream), c.status);
    EXPECT_EQ(Get(*filter, kGain), c.gain);
    EXPECT_EQ(Get(*filter, kSteps), 3.0f);
  }
}

// A medium that fills up part way: the status depends on where, the dirty flag stays as
// it was, and what was written stays written.
TEST_F(Persistence, SaveIntoAFullStream) {
  const Bytes full = Saved(*MakeFilter());
  for (const std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{23}}) {
    SCOPED_TRACE(limit);
    auto stream = StreamOver({});
    stream->SetWriteLimit(limit);
    const HRESULT hr = filter->Save(stream.Get(), kMarkDirty);
    EXPECT_TRUE(hr == STG_E_MEDIUMFULL || hr == E_FAIL) << StatusName(hr);
    EXPECT_EQ(filter->IsDirty(), S_FALSE);
  }
  for (const std::size_t limit : {std::size_t{24}, std::size_t{26}, std::size_t{28},
                                  std::size_t{28 + 8 * 5 + 2}, std::size_t{28 + 8 * 5 + 4},
                                  kSavedSize - 1}) {
    SCOPED_TRACE(limit);
    for (const BOOL clearDirty : {kMarkDirty, kClearDirty}) {
      // Start from the opposite of what a successful save would leave.
      filter = MakeFilter();
      if (clearDirty) {
        ASSERT_EQ(filter->Save(StreamOver({}).Get(), kMarkDirty), S_OK);
      }
      const HRESULT before = filter->IsDirty();

      auto stream = StreamOver({});
      stream->SetWriteLimit(limit);
      EXPECT_EQ(filter->Save(stream.Get(), clearDirty), E_FAIL);
      EXPECT_EQ(filter->IsDirty(), before);
      EXPECT_EQ(stream->Bytes(), Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(limit)));
    }
  }
}

// Unlike the parameter data, the version field reports the stream's own failure.
TEST_F(Persistence, SaveReportsTheStreamsFailureInTheVersionField) {
  BreakingStream early({}, 0, kBroken);
  EXPECT_EQ(filter->Save(&early, kMarkDirty), kBroken);
  BreakingStream late({}, 24 + 4 + 8, kBroken);
  EXPECT_EQ(filter->Save(&late, kMarkDirty), E_FAIL);
  EXPECT_EQ(filter->IsDirty(), S_FALSE);
}

}  // namespace
