// The bridge against a host that does what no careful host does: sample rates that are not
// rates, and runs with audio ports never connected. The bridge refuses the one at
// instantiation (with a line through the host's log) and answers the other with silence.
#include <gtest/gtest.h>
#include <lv2/log/log.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "lv2/bundle_uris.h"
#include "tests/lv2/bridge_library.h"

namespace {
constexpr const char* kLibraries[] = {"VtBandDrive", "VtChopper", "VtCrackle", "VtCrusher", "VtDecoder",
                                      "VtDrive",     "VtEcho",    "VtEncoder", "VtRinger",  "VtSweep"};

// The host's log: every line kept with its type.
class HostLog {
 public:
  explicit HostLog(UridMap& map) : log_{this, &HostLog::Printf, &HostLog::VPrintf}, feature_{LV2_LOG__log, &log_} {
    error_ = map.Id(LV2_LOG__Error);
  }
  const LV2_Feature* Feature() const { return &feature_; }
  // The lines logged as errors, and whether any other was.
  std::vector<std::string> errors;
  bool others = false;

 private:
  static int Printf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int written = VPrintf(handle, type, format, args);
    va_end(args);
    return written;
  }
  static int VPrintf(LV2_Log_Handle handle, LV2_URID type, const char* format, va_list args) {
    auto* self = static_cast<HostLog*>(handle);
    char line[1024];
    const int written = std::vsnprintf(line, sizeof line, format, args);
    if (type == self->error_) {
      self->errors.push_back(line);
    } else {
      self->others = true;
    }
    return written;
  }

  LV2_URID error_ = 0;
  LV2_Log_Log log_;
  LV2_Feature feature_;
};

TEST(HostileHost, RatesThatAreNoSampleRateAreRefusedWithOneLoggedLine) {
  const Bridge bridge;
  const LV2_Descriptor* descriptor = bridge.Descriptor(PluginUri("VtEcho", false));
  ASSERT_TRUE(descriptor) << bridge.Error();
  UridMap map;
  HostLog log(map);
  const LV2_Feature* features[] = {map.Feature(), log.Feature(), nullptr};
  const double refused[] = {0.0, -1.0, 0.5, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(), 768000.5, 1e12, 4294967296.0, 4294967296.0 + 44100};
  for (const double rate : refused) {
    log.errors.clear();
    EXPECT_EQ(descriptor->instantiate(descriptor, rate, VT_LV2_BUNDLE, features), nullptr) << rate;
    ASSERT_EQ(log.errors.size(), 1u) << rate;
    EXPECT_NE(log.errors[0].find("sample rate"), std::string::npos) << log.errors[0];
    EXPECT_EQ(log.errors[0].back(), '\n');
  }
  EXPECT_FALSE(log.others);
}

// The ends of the accepted range give every plug-in an instance whose output is finite.
TEST(HostileHost, TheEndsOfTheRateRangeRun) {
  const Bridge bridge;
  UridMap map;
  HostLog log(map);
  const LV2_Feature* features[] = {map.Feature(), log.Feature(), nullptr};
  for (const char* library : kLibraries) {
    const LV2_Descriptor* descriptor = bridge.Descriptor(PluginUri(library, false));
    ASSERT_TRUE(descriptor) << library << ": " << bridge.Error();
    for (const double rate : {1.0, 768000.0}) {
      LV2_Handle handle = descriptor->instantiate(descriptor, rate, VT_LV2_BUNDLE, features);
      ASSERT_TRUE(handle) << library << " at " << rate << " Hz: " << (log.errors.empty() ? "" : log.errors.back());
      std::vector<float> audio(4 * 256);
      for (std::size_t i = 0; i < 512; ++i) audio[i] = 0.5f * static_cast<float>(std::sin(0.1 * static_cast<double>(i)));
      for (std::uint32_t port = 0; port < 4; ++port) descriptor->connect_port(handle, port, audio.data() + port * 256);
      descriptor->activate(handle);
      descriptor->run(handle, 256);
      descriptor->deactivate(handle);
      descriptor->cleanup(handle);
      for (std::size_t i = 512; i < audio.size(); ++i) ASSERT_TRUE(std::isfinite(audio[i])) << library << " at " << rate;
    }
  }
}

// Audio ports never connected: nothing is read or written through them, and the outputs that
// are connected are silent. Controls unconnected too; the plug-in keeps its own values.
TEST(HostileHost, UnconnectedAudioPortsGiveSilenceOnTheConnectedOnes) {
  const Bridge bridge;
  UridMap map;
  const LV2_Feature* features[] = {map.Feature(), nullptr};
  struct Wiring {
    const char* name;
    bool inputs, outputs, secondInput;
  };
  const Wiring wirings[] = {{"nothing", false, false, true},
                            {"outputs only", false, true, true},
                            {"inputs only", true, false, true},
                            {"all but the second input", true, true, false}};
  for (const char* library : kLibraries) {
    for (const bool mono : {false, true}) {
      if (mono && std::string(library).starts_with("VtEn")) continue;  // the mid/side pair is stereo only
      if (mono && std::string(library).starts_with("VtDe")) continue;
      const LV2_Descriptor* descriptor = bridge.Descriptor(PluginUri(library, mono));
      ASSERT_TRUE(descriptor) << library;
      const std::uint32_t channels = mono ? 1 : 2;
      for (const Wiring& wiring : wirings) {
        if (mono && !wiring.secondInput) continue;
        LV2_Handle handle = descriptor->instantiate(descriptor, 44100, VT_LV2_BUNDLE, features);
        ASSERT_TRUE(handle) << library;
        std::vector<float> in(2 * 512, 0.5f);
        std::vector<float> out(2 * 512, 7.0f);
        for (std::uint32_t c = 0; c < channels; ++c) {
          if (wiring.inputs && (c == 0 || wiring.secondInput)) descriptor->connect_port(handle, c, in.data() + c * 512);
          if (wiring.outputs) descriptor->connect_port(handle, channels + c, out.data() + c * 512);
        }
        descriptor->activate(handle);
        descriptor->run(handle, 512);
        descriptor->run(handle, 100);
        descriptor->deactivate(handle);
        descriptor->cleanup(handle);
        for (std::size_t i = 0; i < channels * 512; ++i) {
          ASSERT_EQ(out[i], wiring.outputs ? 0.0f : 7.0f) << library << (mono ? " mono" : "") << ", " << wiring.name << ", sample " << i;
        }
      }
    }
  }
}
}  // namespace
