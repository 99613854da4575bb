// Ours and the peers inside a real host: ecasound, timed as a whole process, renders five
// minutes of 48 kHz stereo through one plug-in in 512-frame blocks. Each run's CPU time
// (user and system) is taken net of the same render with no plug-in, so a line compares
// what hosting each plug-in costs there, its bundle's loading included. ecasound takes the
// controls by position, meters included, so every control port is given in port order with
// the values the lilv runs set; a peer whose output in ecasound is its input fails.
// Left out: pairs whose peer's URI ecasound cannot name (one that begins "urn:" or holds a
// '#'), and the mid/side
// pair, whose kernels cost less than the noise of ecasound's own copy (their bridge's cost
// is judged by the lilv lines).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/child_process.h"
#include "bench/compare_material.h"
#include "bench/lv2_peer.h"
#include "bench/peer_goals.h"
#include "bench/peer_plugins.h"
#include "bench/targets.h"

namespace {
namespace fs = std::filesystem;

constexpr std::uint32_t kHostRate = 48000;
constexpr std::int64_t kHostFrames = 300LL * kHostRate;
constexpr std::int64_t kProbeFrames = 2LL * kHostRate;  // the check that a peer processes

// Raw interleaved float files: the material, a short probe of it, and what the probe became.
struct HostFiles {
  fs::path folder = fs::temp_directory_path() / ("vantrel-in-host-bench-" + std::to_string(getpid()));
  fs::path material = folder / "material.raw";
  fs::path probe = folder / "probe.raw";
  fs::path probeOut = folder / "probe-out.raw";
  fs::path log = folder / "ecasound.log";
  bool ready = false;

  HostFiles() {
    fs::create_directories(folder);
    // The side-by-side noise, repeated to five minutes.
    const std::vector<float>& noise = compare::TheMaterial().interleaved;
    std::ofstream out(material, std::ios::binary);
    for (std::int64_t written = 0; written < 2 * kHostFrames;) {
      const std::int64_t count = std::min<std::int64_t>(static_cast<std::int64_t>(noise.size()), 2 * kHostFrames - written);
      out.write(reinterpret_cast<const char*>(noise.data()), static_cast<std::streamsize>(count * sizeof(float)));
      written += count;
    }
    std::ofstream(probe, std::ios::binary)
        .write(reinterpret_cast<const char*>(noise.data()), static_cast<std::streamsize>(2 * kProbeFrames * sizeof(float)));
    ready = static_cast<bool>(out);
  }
  ~HostFiles() { fs::remove_all(folder); }
};

HostFiles& Files() {
  static HostFiles files;
  return files;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ecasound from `input` to `output` ("null" discards), through `effect` when given.
std::vector<std::string> Ecasound(const fs::path& input, const std::string& output, const std::string& effect) {
  std::vector<std::string> command{"ecasound", "-q", "-b:512", "-f:f32_le,2," + std::to_string(kHostRate),
                                   "-i:" + input.string(), "-o:" + output};
  if (!effect.empty()) command.push_back(effect);
  return command;
}

void RunInHost(benchmark::State& state, const PeerPlugin& plugin) {
  HostFiles& files = Files();
  if (!files.ready) return state.SkipWithError("the material could not be written");
  const Lv2Peer peer(plugin.uri, kHostRate, 512, plugin.controls);
  if (!peer.Ready()) return state.SkipWithError(peer.Error().c_str());
  // The host sees this plug-in's bundle only: a link to it in a folder of its own.
  const fs::path path = files.folder / "lv2" / plugin.name;
  fs::path bundle = fs::path(peer.BundleFolder()).lexically_normal();
  if (!bundle.has_filename()) bundle = bundle.parent_path();  // lilv's folder ends with '/'
  fs::create_directories(path);
  std::error_code ignored;
  fs::create_directory_symlink(bundle, path / bundle.filename(), ignored);
  const std::vector<std::string> environment{"LV2_PATH=" + path.string()};
  std::ostringstream effect;
  effect.precision(9);
  effect << "-elv2:" << plugin.uri;
  for (const float value : peer.ControlsInPortOrder()) effect << ',' << value;

  if (!RunProgram(Ecasound(files.probe, files.probeOut.string(), effect.str()), environment, files.log.string()).ok) {
    return state.SkipWithError(("ecasound failed: " + ReadAll(files.log)).c_str());
  }
  if (ReadAll(files.probeOut) == ReadAll(files.probe)) {
    return state.SkipWithError((std::string(plugin.name) + " passed its input through in ecasound").c_str());
  }
  for (auto _ : state) {
    const ChildRun copy = RunProgram(Ecasound(files.material, "null", ""), environment);
    const ChildRun hosted = RunProgram(Ecasound(files.material, "null", effect.str()), environment);
    if (!copy.ok || !hosted.ok) return state.SkipWithError("ecasound failed");
    state.SetIterationTime(std::max(hosted.cpuSeconds - copy.cpuSeconds, 1e-6));
  }
  state.SetItemsProcessed(state.iterations() * kHostFrames);
}

bool EcasoundCanName(std::string_view uri) {
  return uri.rfind("urn:", 0) != 0 && uri.find('#') == std::string_view::npos;
}

std::string RunName(const std::string& name) { return compare::RunName("InHost/" + name) + "/manual_time"; }

const bool kRegistered = [] {
  std::set<std::string> hosted;
  for (const PeerGoal& goal : kPeerGoals) {
    const PeerPlugin* peer = FindPeerPlugin(goal.peer);
    const std::string_view library = goal.library;
    if (!peer || !EcasoundCanName(peer->uri) || library == "VtEncoder" || library == "VtDecoder") continue;
    for (const std::string& name : {"bridged-" + std::string(goal.library), std::string(goal.peer)}) {
      const PeerPlugin* plugin = FindPeerPlugin(name);
      if (!plugin || !hosted.insert(name).second) continue;
      compare::Configure(benchmark::RegisterBenchmark(("InHost/" + name).c_str(), [plugin](benchmark::State& state) {
                           RunInHost(state, *plugin);
                         })->UseManualTime());
    }
    RegisterSpeedTarget(PeerTarget(goal, "in-host-vs", RunName("bridged-" + std::string(goal.library)), RunName(goal.peer)));
  }
  return true;
}();
}  // namespace
