// A renderer downstream holds a delivery while it is paused, as the platform's renderers
// do until the graph runs. While our streaming thread waits in that delivery, the graph
// (on its own thread) asks our pins and changes our state: every such call completes, the
// delivery goes through once the renderer runs, and a stop (renderer first, as a graph
// stops) ends the stream. An effect's pass and the MIDI-driven pass, each for a buffer and
// for the end of the stream.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "hosting/loaded_plugin.h"
#include "hosting/plugin_catalog.h"
#include "platform/filter_graph.h"
#include "platform/media_params.h"
#include "platform/media_type.h"
#include "platform/single_pin_filter.h"
#include "tests/support/test_graph.h"

namespace {
constexpr CLSID kRendererClsid = MakeGuid("{9F1E8C55-0F53-4D0C-8B61-2E3A3D7A5E07}");
// Far beyond any call that does not wait on another thread: a call that takes this long
// is waiting for a lock it will never get.
constexpr auto kDeadlock = std::chrono::seconds(20);

// Holds every buffer and end of stream it receives while paused, until it runs or stops.
class PausedRenderer final : public SinglePinFilter {
 public:
  PausedRenderer() : SinglePinFilter(kRendererClsid) {}
  BasePin* PinAt(int index) override { return index == 0 ? &pin_ : nullptr; }
  IPin* Input() { return &pin_; }

  HRESULT STDMETHODCALLTYPE Pause() override { return Change([this] { return SinglePinFilter::Pause(); }); }
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override {
    return Change([&] { return SinglePinFilter::Run(start); });
  }
  HRESULT STDMETHODCALLTYPE Stop() override { return Change([this] { return SinglePinFilter::Stop(); }); }

  // Waits until a delivery is held, or until the held one has been let go.
  bool WaitUntilHolding(bool holding = true) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kDeadlock, [&] { return holding_ == holding; });
  }
  int received = 0;

 private:
  HRESULT Change(const std::function<HRESULT()>& change) {
    const std::lock_guard lock(mutex_);
    const HRESULT hr = change();
    changed_.notify_all();
    return hr;
  }
  // streaming thread: as a renderer, wait while paused; the state it then has.
  FILTER_STATE Hold() {
    std::unique_lock lock(mutex_);
    holding_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return State() != State_Paused; });
    holding_ = false;
    changed_.notify_all();
    return State();
  }

  class Pin final : public BaseInputPin {
   public:
    explicit Pin(PausedRenderer& filter) : BaseInputPin(filter, u"In"), renderer_(filter) {}
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override {
      const WAVEFORMATEX* wave = type ? MediaType::WaveFormatOf(*type) : nullptr;
      return wave && wave->wFormatTag == WAVE_FORMAT_IEEE_FLOAT ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT STDMETHODCALLTYPE Receive(IMediaSample*) override {
      if (renderer_.Hold() == State_Stopped) return VFW_E_WRONG_STATE;
      ++renderer_.received;
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EndOfStream() override {
      renderer_.Hold();
      return S_OK;
    }

   private:
    PausedRenderer& renderer_;
  };

  std::mutex mutex_;
  std::condition_variable changed_;
  bool holding_ = false;
  Pin pin_{*this};
};

// Runs `call` on a thread of its own; a call that does not return in time is a deadlock,
// which no later test could survive: the run ends here, naming it.
HRESULT CompletesInTime(const char* what, std::function<HRESULT()> call) {
  auto done = std::async(std::launch::async, std::move(call));
  if (done.wait_for(kDeadlock) == std::future_status::timeout) {
    std::fprintf(stderr, "deadlock: %s did not complete\n", what);
    std::fflush(stderr);
    std::_Exit(1);
  }
  return done.get();
}

struct Case {
  const char* library;
  bool endOfStream;  // the held delivery is the end of stream's tail instead of a buffer
};

class PausedRendererTest : public ::testing::TestWithParam<Case> {};

TEST_P(PausedRendererTest, TheGraphReachesOurPinsWhileADeliveryIsHeld) {
  const Case& c = GetParam();
  const std::vector<PluginEntry> entries = ScanLibrary(std::string(VANTREL_PLUGIN_DIR) + "/" + c.library + ".so");
  ASSERT_FALSE(entries.empty()) << c.library;
  LoadedPlugin plugin(entries.front());
  const WAVEFORMATEX format = FloatWaveFormat(44100, 2);
  auto source = ComPtr<TestSource>::Adopt(new TestSource(format, 512));
  auto renderer = ComPtr<PausedRenderer>::Adopt(new PausedRenderer());
  IPin* input = plugin.FindPin(u"Input");
  ASSERT_EQ(source->Output()->Connect(input, &MediaType::Audio(format).Get()), S_OK);
  IPin* output = plugin.FirstOutput();
  ASSERT_EQ(output->Connect(renderer->Input(), nullptr), S_OK);
  // Paused downstream first, as a graph pauses.
  IBaseFilter* filters[] = {renderer.Get(), plugin.filter.Get(), source.Get()};
  for (IBaseFilter* filter : filters) ASSERT_EQ(filter->Pause(), S_OK);

  // The streaming thread: a buffer (or the end of the stream) into the plug-in, held in
  // its delivery by the paused renderer.
  const std::vector<float> samples(2 * 512, 0.25f);
  std::thread streaming([&] {
    if (c.endOfStream) {
      input->EndOfStream();
    } else {
      source->Push(samples, 0, true);
    }
  });
  ASSERT_TRUE(renderer->WaitUntilHolding());

  // The graph, meanwhile: our pins, our parameters, and our state.
  AM_MEDIA_TYPE type{};
  EXPECT_EQ(CompletesInTime("ConnectionMediaType", [&] { return output->ConnectionMediaType(&type); }), S_OK);
  FreeMediaType(type);
  IPin* peer = nullptr;
  EXPECT_EQ(CompletesInTime("ConnectedTo", [&] { return input->ConnectedTo(&peer); }), S_OK);
  if (peer) peer->Release();
  ComPtr<IMediaParams> params = plugin.filter.As<IMediaParams>(IID_IMediaParams);
  ASSERT_TRUE(params);
  EXPECT_EQ(CompletesInTime("SetParam", [&] { return params->SetParam(0, 1.0f); }), S_OK);
  EXPECT_EQ(CompletesInTime("BeginFlush", [&] { return input->BeginFlush(); }), S_OK);
  EXPECT_EQ(CompletesInTime("EndFlush", [&] { return input->EndFlush(); }), S_OK);
  EXPECT_EQ(CompletesInTime("Run", [&] { return plugin.filter->Run(0); }), S_OK);
  EXPECT_EQ(CompletesInTime("Pause", [&] { return plugin.filter->Pause(); }), S_OK);

  // The renderer runs: the held delivery goes through. Then the graph stops, the renderer
  // first, and streaming ends.
  EXPECT_EQ(CompletesInTime("the renderer's Run", [&] { return renderer->Run(0); }), S_OK);
  ASSERT_TRUE(renderer->WaitUntilHolding(false));  // received while running, before the stop
  for (IBaseFilter* filter : filters) {
    EXPECT_EQ(CompletesInTime("Stop", [&] { return filter->Stop(); }), S_OK);
  }
  streaming.join();
  if (!c.endOfStream) {
    EXPECT_GE(renderer->received, 1);
  }
  for (IBaseFilter* filter : filters) DisconnectFilter(filter);
}

INSTANTIATE_TEST_SUITE_P(Passes, PausedRendererTest,
                         ::testing::Values(Case{"VtDrive", false}, Case{"VtEcho", true}, Case{"VtChopper", false},
                                           Case{"VtRinger", true}),
                         [](const auto& info) {
                           return std::string(info.param.library) + (info.param.endOfStream ? "EndOfStream" : "Buffer");
                         });
}  // namespace
