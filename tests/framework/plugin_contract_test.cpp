// What every plug-in of the suite promises, checked on each library the build made, through
// its exports and interfaces only: bypass is bit-exact, silent input stays silent and
// untouched, the host's buffer size does not change the result, streaming from stopped
// starts clean, settings survive saving and loading, Process allocates nothing after the
// first buffer, and no parameter extreme makes a non-number from finite input.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "hosting/plugin_catalog.h"
#include "platform/memory_stream.h"
#include "tests/support/counting_new.h"
#include "tests/support/plugin_rig.h"

namespace {
namespace fs = std::filesystem;
constexpr std::uint32_t kRate = 44100;
constexpr std::int32_t kMaxBlock = 4096;

std::vector<std::string> Libraries() {
  std::vector<std::string> paths;
  for (const auto& file : fs::directory_iterator(VANTREL_PLUGIN_DIR)) {
    if (file.path().extension() == ".so") paths.push_back(file.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Seeded noise around -10 dBFS with a slow tone under it.
std::vector<float> Noise(std::int64_t frames, std::uint32_t seed = 7) {
  std::vector<float> samples(static_cast<std::size_t>(2 * frames));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    samples[i] = static_cast<float>(0.3 * ((seed >> 8) / 8388608.0 - 1.0) + 0.1 * std::sin(i * 0.003));
  }
  return samples;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i])) return false;
  }
  return true;
}

std::vector<std::uint8_t> SaveSettings(PluginRig& rig) {
  ComPtr<IPersistStream> persist;
  EXPECT_EQ(rig.Filter()->QueryInterface(IID_IPersistStream, persist.PutVoid()), S_OK);
  auto stream = ComPtr<MemoryStream>::Adopt(MemoryStream::Create());
  EXPECT_EQ(persist->Save(stream.Get(), 1), S_OK);
  return stream->Bytes();
}

bool LoadSettings(PluginRig& rig, const std::vector<std::uint8_t>& bytes) {
  ComPtr<IPersistStream> persist;
  if (FAILED(rig.Filter()->QueryInterface(IID_IPersistStream, persist.PutVoid()))) return false;
  auto stream = ComPtr<MemoryStream>::Adopt(MemoryStream::Create(bytes));
  return persist->Load(stream.Get()) == S_OK;
}

// The host values in saved settings: after the 24-byte version field, the slot count, then
// each slot's index and value.
std::vector<float> SavedValues(const std::vector<std::uint8_t>& bytes) {
  std::vector<float> values;
  for (std::size_t at = 28; at + 8 <= bytes.size(); at += 8) {
    float value;
    std::memcpy(&value, bytes.data() + at + 4, sizeof value);
    values.push_back(value);
  }
  return values;
}

// Whether the plug-in's input pin takes `type`.
HRESULT QueryInputAccept(PluginRig& rig, const MediaType& type) {
  ComPtr<IPin> input;
  if (FAILED(rig.Filter()->FindPin(u"Input", input.Put()))) return E_FAIL;
  return input->QueryAccept(&type.Get());
}

class Contract : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    const std::vector<PluginEntry> entries = ScanLibrary(GetParam());
    ASSERT_FALSE(entries.empty()) << GetParam();
    entry = entries.front();
  }
  std::unique_ptr<PluginRig> MakeRig() {
    auto rig = std::make_unique<PluginRig>(entry, kRate, kMaxBlock);
    EXPECT_TRUE(rig->Connected()) << entry.displayName;
    return rig;
  }
  PluginEntry entry;
};

TEST_P(Contract, BypassIsBitExact) {
  auto rig = MakeRig();
  std::vector<float> input = Noise(3000);
  input[10] = std::numeric_limits<float>::denorm_min();
  input[11] = -0.0f;
  input[12] = std::numeric_limits<float>::infinity();
  input[13] = std::numeric_limits<float>::quiet_NaN();
  rig->Params().Set(0, 0, "Enabled");
  EXPECT_TRUE(SameBits(rig->Render(input, 512), input)) << entry.displayName;
}

TEST_P(Contract, SilentInputStaysSilentAndUntouched) {
  auto rig = MakeRig();
  const std::vector<float> pattern = Noise(2048, 99);
  rig->Render(pattern, 512, true);
  EXPECT_EQ(rig->Sink().silentBuffers, rig->Sink().buffers) << entry.displayName;
  // In place, the buffer delivered is the host's own: its memory must still hold the input.
  // An instrument delivers buffers of its own outputs, which hold nothing of the input.
  if (!entry.IsInstrument()) {
    EXPECT_TRUE(SameBits(rig->Sink().silentMemory, pattern)) << entry.displayName;
  }
}

// A filter of another maker offers no allocator and reads every buffer's memory, knowing
// no silence flag: silence reaches it as written zeros, from buffers that held sound just
// before (an in-place buffer from upstream, or one of the plug-in's own pool).
TEST_P(Contract, SilenceReachesAFilterThatKnowsNoFlagAsZeros) {
  PluginRig rig(entry, kRate, kMaxBlock, true);
  ASSERT_TRUE(rig.Connected()) << entry.displayName;
  EXPECT_EQ(rig.Sink().flagOffered, 0);
  ASSERT_TRUE(rig.Push(Noise(4096, 5), 512, 0, false));
  const std::size_t loud = rig.Sink().samples.size();
  ASSERT_TRUE(rig.Push(Noise(4096, 6), 512, 4096, true));
  // An effect with a tail (the tape delay's echoes) may still sound; every silent buffer of
  // the rest must be zeros, never what the memory held.
  const std::vector<float> quiet(rig.Sink().samples.begin() + static_cast<std::ptrdiff_t>(loud), rig.Sink().samples.end());
  const std::vector<float> noise = Noise(4096, 6);
  ASSERT_EQ(quiet.size(), noise.size()) << entry.displayName;
  std::size_t held = 0;
  for (std::size_t i = 0; i < quiet.size(); ++i) held += quiet[i] != 0.0f && quiet[i] == noise[i];
  EXPECT_EQ(held, 0u) << entry.displayName << ": the silent input's memory reached the filter";
}

TEST_P(Contract, TheHostsBufferSizeDoesNotChangeTheResult) {
  const std::vector<float> input = Noise(20000);
  std::vector<float> reference;
  {
    auto rig = MakeRig();
    reference = rig->Render(input, 512);
  }
  for (const std::int32_t block : {1, 64, 441, 1000, 4096}) {
    auto rig = MakeRig();
    EXPECT_TRUE(SameBits(rig->Render(input, block), reference)) << entry.displayName << ", block " << block;
  }
}

TEST_P(Contract, StreamingFromStoppedStartsClean) {
  const std::vector<float> zeros(2 * 8192, 0.0f);
  std::vector<float> fresh;
  {
    auto rig = MakeRig();
    fresh = rig->Render(zeros, 512);
  }
  auto rig = MakeRig();
  rig->Render(Noise(8192), 512);
  rig->Stop();
  rig->Start();
  EXPECT_TRUE(SameBits(rig->Render(zeros, 512), fresh)) << entry.displayName;
}

// Saved settings through a load and a save again. A plug-in may settle what it loads into
// its own terms once (the tape delay rewrites its delays from the saved tempo, to the
// last bit of that beat): every value stays within a millionth, and from then on a load
// and a save give back the very same bytes.
TEST_P(Contract, SettingsSurviveSavingAndLoading) {
  std::vector<std::uint8_t> saved;
  {
    auto rig = MakeRig();
    // Every published parameter a third of the way up its range.
    for (const ParamDescription& param : rig->Params().Published()) {
      rig->Params().Set(param.index, param.info.min + (param.info.max - param.info.min) / 3, "param");
    }
    saved = SaveSettings(*rig);
  }
  auto rig = MakeRig();
  ASSERT_TRUE(LoadSettings(*rig, saved));
  const std::vector<std::uint8_t> settled = SaveSettings(*rig);
  ASSERT_EQ(settled.size(), saved.size()) << entry.displayName;
  const std::vector<float> before = SavedValues(saved), after = SavedValues(settled);
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (std::isnan(before[i])) {
      EXPECT_TRUE(std::isnan(after[i])) << entry.displayName << ", slot " << i;
    } else {
      EXPECT_NEAR(after[i], before[i], 1e-6 * std::max(1.0f, std::fabs(before[i])))
          << entry.displayName << ", slot " << i;
    }
  }
  auto again = MakeRig();
  ASSERT_TRUE(LoadSettings(*again, settled));
  EXPECT_EQ(SaveSettings(*again), settled) << entry.displayName;
}

TEST_P(Contract, ProcessAllocatesNothingAfterTheFirstBuffer) {
  auto rig = MakeRig();
  rig->Sink().keepSamples = false;
  // Envelopes on every published parameter, so that buffers are cut and ramps run. They
  // fall from the middle of each range: memory that a Part lets grow with a parameter (the
  // tape delay's lines) is then all taken by the first buffer.
  for (const ParamDescription& param : rig->Params().Published()) {
    const float middle = param.info.min + (param.info.max - param.info.min) / 2;
    rig->Params().AddEnvelope(param.index, {{0, 30'000'000, param.index == 0 ? 1.0f : middle,
                                             param.index == 0 ? 1.0f : param.info.min, MP_CURVE_LINEAR, 0}},
                              "param");
  }
  const std::vector<float> input = Noise(512);
  const std::vector<float> first(input.begin(), input.begin() + 2 * 256);
  const std::vector<float> rest(input.begin() + 2 * 256, input.end());
  rig->Render(first, 256);
  const long before = AllocationCount();
  for (int buffer = 0; buffer < 40; ++buffer) rig->Render(rest, 256);
  EXPECT_EQ(AllocationCount() - before, 0) << entry.displayName;
}

// The values each published parameter is tried at: its range's ends, and for a float far
// outside it too, as hosts other than ours may set them.
std::vector<float> Extremes(const ParamDescription& param) {
  std::vector<float> values{param.info.min, param.info.max};
  if (param.info.type == MPT_FLOAT) values.insert(values.end(), {-1.0f, 1e30f, -1e30f});
  return values;
}

TEST_P(Contract, NoParameterExtremeMakesANonNumber) {
  const std::vector<float> input = Noise(4096);
  std::vector<ParamDescription> published;
  {
    auto rig = MakeRig();
    published = rig->Params().Published();
  }
  for (const ParamDescription& param : published) {
    for (const float value : Extremes(param)) {
      auto rig = MakeRig();
      ASSERT_EQ(rig->Params().Params()->SetParam(param.index, value), S_OK);
      const std::vector<float> out = rig->Render(input, 512);
      const bool finite = std::all_of(out.begin(), out.end(), [](float s) { return std::isfinite(s); });
      EXPECT_TRUE(finite) << entry.displayName << ": " << param.Label() << " = " << value;
    }
  }
}

// One non-number or infinite input sample is passed on as computed, but within 64 frames
// the output is finite again: no memory keeps it. At the defaults and at every extreme.
TEST_P(Contract, OneNonFiniteInputSampleIsForgottenWithin64Frames) {
  std::vector<float> input = Noise(4096);
  input[2 * 1000] = std::numeric_limits<float>::quiet_NaN();
  input[2 * 2000 + 1] = std::numeric_limits<float>::infinity();
  std::vector<std::pair<std::string, std::pair<DWORD, float>>> settings{{"defaults", {0, 1.0f}}};
  {
    auto rig = MakeRig();
    for (const ParamDescription& param : rig->Params().Published()) {
      for (const float value : Extremes(param)) settings.push_back({param.Label(), {param.index, value}});
    }
  }
  for (const auto& [label, setting] : settings) {
    auto rig = MakeRig();
    ASSERT_EQ(rig->Params().Params()->SetParam(setting.first, setting.second), S_OK);
    // A setting no line or memory could follow may abandon buffers (nothing delivered):
    // what is delivered must be finite.
    const std::vector<float> out = rig->Render(input, 512);
    for (std::size_t i = 0; i < out.size(); ++i) {
      const std::size_t frame = i / 2;
      const bool settling = (frame >= 1000 && frame < 1064) || (frame >= 2000 && frame < 2064);
      if (settling || std::isfinite(out[i])) continue;
      ADD_FAILURE() << entry.displayName << ", " << label << " = " << setting.second << ": sample " << i << " is "
                    << out[i];
      break;
    }
  }
}

// The platform's parsers offer 32-bit float in its extensible form: it connects as float,
// renders the same samples, and goes on downstream in the same form. The extensible forms
// of anything else (16-bit, or 32-bit integers) are refused, as their plain forms are.
TEST_P(Contract, TheExtensibleFormOfFloatIsFloat) {
  const std::vector<float> input = Noise(3000);
  std::vector<float> plain;
  {
    auto rig = MakeRig();
    plain = rig->Render(input, 512);
  }
  const MediaType extensible = ExtensibleAudio(kRate, 2, 32, MEDIASUBTYPE_IEEE_FLOAT);
  PluginRig rig(entry, extensible, kMaxBlock);
  ASSERT_TRUE(rig.Connected()) << entry.displayName;
  EXPECT_TRUE(SameBits(rig.Render(input, 512), plain)) << entry.displayName;
  AM_MEDIA_TYPE delivered{};
  ASSERT_EQ(rig.Sink().Input()->ConnectionMediaType(&delivered), S_OK);
  EXPECT_EQ(delivered.cbFormat, extensible.Get().cbFormat) << entry.displayName;
  EXPECT_TRUE(MediaType::IsExtensibleFloat(delivered)) << entry.displayName;
  FreeMediaType(delivered);

  for (const MediaType& refused : {ExtensibleAudio(kRate, 2, 16, MEDIASUBTYPE_PCM),
                                   ExtensibleAudio(kRate, 2, 32, MEDIASUBTYPE_PCM)}) {
    auto other = MakeRig();
    EXPECT_NE(QueryInputAccept(*other, refused), S_OK) << entry.displayName;
  }
}

// A burst of huge finite samples (10 ms at 1e20, a host's runaway feedback) leaves no more
// trace than the loudest ordinary input would: from one second after the input is back
// within full scale, the output differs from what the same input gives with silence in
// place of the burst by at most twice what the same burst at full scale leaves (the echo of
// a loud event, which a saturating loop passes a little louder; a recursion's own rounding),
// give or take -80 dBFS.
TEST_P(Contract, AHugeBurstIsForgottenWithinASecond) {
  constexpr std::int64_t kBurstStart = kRate / 2;
  constexpr std::int64_t kBurstEnd = kBurstStart + kRate / 100;
  constexpr std::int64_t kSettled = kBurstEnd + kRate;
  std::vector<float> quiet = Noise(kSettled + kRate / 2, 5);
  for (float& sample : quiet) sample *= 1.6f;  // ordinary noise at about ±0.5
  std::vector<float> huge = quiet, loud = quiet;
  for (std::int64_t i = 2 * kBurstStart; i < 2 * kBurstEnd; ++i) {
    huge[i] = quiet[i] < 0 ? -1e20f : 1e20f;
    loud[i] = quiet[i] < 0 ? -1.0f : 1.0f;
    quiet[i] = 0.0f;
  }
  std::vector<std::vector<float>> outs;
  for (const std::vector<float>* input : {&quiet, &loud, &huge}) {
    auto rig = MakeRig();
    outs.push_back(rig->Render(*input, 512));
    ASSERT_EQ(outs.back().size(), quiet.size()) << entry.displayName;
  }
  // The largest difference from the quiet render after the settling second, and where.
  const auto worst = [&](const std::vector<float>& out) {
    std::pair<double, std::size_t> found{0.0, 2 * kSettled};
    for (std::size_t i = 2 * kSettled; i < out.size(); ++i) {
      const double difference = std::fabs(double{out[i]} - outs[0][i]);
      if (!(difference <= found.first)) found = {difference, i};
    }
    return found;
  };
  const auto [loudTrace, loudAt] = worst(outs[1]);
  const auto [hugeTrace, hugeAt] = worst(outs[2]);
  EXPECT_LE(hugeTrace, 2 * loudTrace + 1e-4) << entry.displayName << ": sample " << hugeAt << " is " << outs[2][hugeAt]
                                          << ", without the burst " << outs[0][hugeAt];
}

INSTANTIATE_TEST_SUITE_P(EveryPlugin, Contract, ::testing::ValuesIn(Libraries()),
                         [](const auto& info) { return fs::path(info.param).stem().string(); });
}  // namespace
