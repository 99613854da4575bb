// The bridge under a host's life cycle: many instances instantiated, activated, deactivated
// and cleaned up on one thread while the others run on two more (a workstation's process
// graph runs its tracks' plug-ins side by side), as a session opens and closes. The bridge is loaded with dlopen, so this runs in sanitizer builds too,
// where a double free or a race between instances is reported.
#include <gtest/gtest.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lv2/bundle_uris.h"
#include "tests/lv2/bridge_library.h"

namespace {
constexpr std::uint32_t kFrames = 256;

// One stereo instance with its audio ports (0..3); the controls stay unconnected, and the
// plug-in keeps its own values. Each instance loads the bridge library for itself, as lilv
// does: the library is unloaded with the last instance and loaded again for the next.
struct Instance {
  explicit Instance(const std::string& uri) : descriptor(bridge.Descriptor(uri)) {}

  Bridge bridge;
  const LV2_Descriptor* descriptor = nullptr;
  LV2_Handle handle = nullptr;
  std::vector<float> in = std::vector<float>(2 * kFrames);
  std::vector<float> out = std::vector<float>(2 * kFrames);
  bool finite = true;

  void Connect() {
    for (std::uint32_t c = 0; c < 2; ++c) {
      descriptor->connect_port(handle, c, in.data() + c * kFrames);
      descriptor->connect_port(handle, 2 + c, out.data() + c * kFrames);
    }
  }
  // audio thread.
  void Run(std::uint32_t cycle) {
    for (std::uint32_t i = 0; i < 2 * kFrames; ++i) in[i] = 0.25f * static_cast<float>(std::sin(0.01 * (cycle * kFrames + i)));
    descriptor->run(handle, kFrames);
    for (const float sample : out) finite = finite && std::isfinite(sample);
  }
};

// The host's audio thread: runs every instance it holds, cycle after cycle, until stopped.
// Instances are handed over and taken back between cycles, as a host's process list is.
class AudioThread {
 public:
  AudioThread() : thread_([this] { Loop(); }) {}
  ~AudioThread() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    thread_.join();
  }

  void Add(Instance* instance) {
    const std::lock_guard lock(mutex_);
    running_.push_back(instance);
  }
  // Takes `instance` out; when this returns, no cycle runs it any more.
  void Remove(Instance* instance) {
    const std::lock_guard lock(mutex_);
    std::erase(running_, instance);
  }
  std::uint32_t Cycles() const { return cycles_.load(); }

 private:
  void Loop() {
    for (std::uint32_t cycle = 0;; ++cycle) {
      {
        const std::lock_guard lock(mutex_);
        if (stop_) return;
        for (Instance* instance : running_) instance->Run(cycle);
        cycles_.store(cycle + 1);
      }
      // Waiting for the next period, as a host's audio thread does (a 256-frame period at
      // 48 kHz lasts 5 ms): the control thread's turn to hand over or take back.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::mutex mutex_;
  std::vector<Instance*> running_;
  bool stop_ = false;
  std::atomic<std::uint32_t> cycles_{0};
  std::thread thread_;
};

// The settings saved through the state interface, as a host saves its session; LV2 lets a
// host do that while the instance runs.
bool SaveState(const Instance& instance) {
  const auto* state = static_cast<const LV2_State_Interface*>(instance.descriptor->extension_data(LV2_STATE__interface));
  if (!state) return false;
  std::size_t saved = 0;
  const auto store = [](LV2_State_Handle handle, std::uint32_t, const void*, std::size_t size, std::uint32_t,
                        std::uint32_t) {
    *static_cast<std::size_t*>(handle) += size;
    return LV2_STATE_SUCCESS;
  };
  return state->save(instance.handle, store, &saved, 0, nullptr) == LV2_STATE_SUCCESS && saved > 0;
}

// One control thread's part of a session: its instances opened, run by the audio threads
// (saved meanwhile), and closed from both ends in turn while the rest still run. Failures
// are recorded, and the thread's part ends at the first one.
void OpenRunAndClose(const std::vector<std::string>& uris, const LV2_Feature* const* features, AudioThread (&audio)[2]) {
  std::vector<std::unique_ptr<Instance>> instances;
  for (const std::string& uri : uris) {
    auto instance = std::make_unique<Instance>(uri);
    if (!instance->descriptor) {
      ADD_FAILURE() << uri << ": " << instance->bridge.Error();
      break;
    }
    instance->handle = instance->descriptor->instantiate(instance->descriptor, 48000, VT_LV2_BUNDLE, features);
    if (!instance->handle) {
      ADD_FAILURE() << uri << " was not instantiated";
      break;
    }
    instance->Connect();
    instance->descriptor->activate(instance->handle);
    audio[instances.size() % 2].Add(instance.get());
    instances.push_back(std::move(instance));
  }
  for (const auto& instance : instances) EXPECT_TRUE(SaveState(*instance));
  for (const AudioThread& thread : audio) {
    for (const std::uint32_t start = thread.Cycles(); thread.Cycles() < start + 4;) std::this_thread::yield();
  }
  for (std::size_t k = 0; k < instances.size(); ++k) {
    auto& instance = instances[k % 2 ? instances.size() - 1 - k / 2 : k / 2];
    for (AudioThread& thread : audio) thread.Remove(instance.get());
    instance->descriptor->deactivate(instance->handle);
    instance->descriptor->cleanup(instance->handle);
    EXPECT_TRUE(instance->finite);
    instance.reset();
  }
}

// Thirty tape delays, as the session that brought this out held, and one of each of a few
// others beside them, opened and closed three times by two control threads at once (LV2
// lets a host instantiate and clean up different instances side by side).
TEST(BridgeLifeCycle, ManyInstancesComeAndGoWhileOthersRun) {
  UridMap map;
  const LV2_Feature* features[] = {map.Feature(), nullptr};
  std::vector<std::string> uris[2];
  for (int k = 0; k < 30; ++k) uris[k % 2].push_back(PluginUri("VtEcho", false));
  for (const char* library : {"VtSweep", "VtCrackle", "VtChopper", "VtRinger", "VtBandDrive"}) {
    uris[uris[0].size() > uris[1].size() ? 1 : 0].push_back(PluginUri(library, false));
  }
  AudioThread audio[2];
  for (int round = 0; round < 3; ++round) {
    std::thread other([&] { OpenRunAndClose(uris[1], features, audio); });
    OpenRunAndClose(uris[0], features, audio);
    other.join();
  }
}
}  // namespace
