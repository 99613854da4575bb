// The plug-ins with memory in a host that leaves denormal numbers on (flush-to-zero and
// denormals-are-zero off on the calling thread): a tail decaying through 1e-30 down into
// the denormal range (the material faded over the run from full level to 1e-45, after loud
// material filled the memories) against the loud material itself. The effects flush nothing themselves, so these lines show what a
// quiet tail costs there.
#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/compare_material.h"
#include "bench/targets.h"
#include "hosting/host_error.h"
#include "hosting/plugin_catalog.h"
#include "tests/support/plugin_rig.h"

namespace {
using compare::kFrames;

constexpr const char* kLibraries[] = {"VtSweep", "VtCrackle", "VtBandDrive", "VtEcho"};

// The material faded by 10^(-45 t) over the run: the last part lies wholly in the denormal
// range, where every recursion of the effects decays.
const std::vector<float>& TailMaterial() {
  static const std::vector<float> tail = [] {
    std::vector<float> samples = compare::TheMaterial().interleaved;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const double t = static_cast<double>(i / 2) / kFrames;
      samples[i] = static_cast<float>(samples[i] * std::pow(10.0, -45.0 * t));
    }
    return samples;
  }();
  return tail;
}

void RunDenormals(benchmark::State& state, const std::string& library, bool tail) {
  // The caller's mode: denormals computed, not flushed.
  const unsigned saved = _mm_getcsr();
  _mm_setcsr(saved & ~0x8040u);
  try {
    const std::vector<PluginEntry> entries = ScanLibrary(std::string(VANTREL_PLUGIN_DIR) + "/" + library + ".so");
    if (entries.empty()) {
      state.SkipWithError("the library holds no plug-in");
    } else {
      PluginRig rig(entries.front(), compare::kRate, compare::kBlock);
      rig.Sink().keepSamples = false;
      const std::vector<float>& loud = compare::TheMaterial().interleaved;
      // Loud material first, so the memories hold signal when the tail begins.
      rig.Push(std::span<const float>(loud.data(), 2 * 44100), compare::kBlock);
      const std::vector<float>& input = tail ? TailMaterial() : loud;
      for (auto _ : state) {
        if (!rig.Push(input, compare::kBlock)) state.SkipWithError("a buffer was refused");
      }
      compare::CountFrames(state);
    }
  } catch (const HostError& error) {
    state.SkipWithError(error.what());
  }
  _mm_setcsr(saved);
}

std::string Name(const std::string& library, bool tail) { return "Denormal/" + library + (tail ? "/tail" : "/loud"); }
std::string RunName(const std::string& library, bool tail) {
  return compare::RunName(Name(library, tail));
}

const bool kRegistered = [] {
  for (const char* library : kLibraries) {
    for (const bool tail : {false, true}) {
      compare::Configure(benchmark::RegisterBenchmark(
          Name(library, tail).c_str(), [library, tail](benchmark::State& state) { RunDenormals(state, library, tail); }));
    }
    RegisterSpeedTarget(RatioTarget(std::string(library) + "-denormal-tail-vs-loud", RunName(library, true),
                                    RunName(library, false), 1.5, Statistic::kMedian));
  }
  return true;
}();
}  // namespace
