/*
 * Chooses where played audio goes from a device name: a null output that only keeps time, or
 * PortAudio's default output stream. PortAudio is loaded with dlopen only when a SystemOutput is
 * built, so the rest of the program runs without it. SystemOutput initialises the library, then
 * opens and starts a blocking float stream, and Write feeds that stream in bounded chunks. A
 * failure at any step releases what was already set up and throws HostError.
 */
#include "host/audio_output.h"

#include <dlfcn.h>
#include <portaudio.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "hosting/host_error.h"

namespace {
// Real time without sound: each write returns when its frames would have been played.
class NullOutput final : public AudioOutput {
 public:
  explicit NullOutput(std::uint32_t rate) : rate_(rate) {}
  bool Write(const float*, std::int64_t frames, std::string*) override {
    played_ += frames;
    // The deadline counts from construction, not from the previous call, so oversleeping in one
    // write shortens the next. At 48000 Hz, once 96000 frames are written, the call returns two
    // seconds after the object was made; a caller that fell behind returns at once until it
    // catches up.
    std::this_thread::sleep_until(start_ + std::chrono::duration<double>(static_cast<double>(played_) / rate_));
    return true;
  }

 private:
  const std::uint32_t rate_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::int64_t played_ = 0;
};

// PortAudio, loaded when a sound is to be played: nothing else of the program (nor the LV2
// bridge, which shares its code) depends on the library.
struct PortAudio {
  // Declared before the function pointers, so the library is loaded by the time their initialisers
  // call Get; RTLD_LOCAL keeps its symbols out of the global namespace.
  void* library = dlopen("libportaudio.so.2", RTLD_NOW | RTLD_LOCAL);
  template <typename F>
  F* Get(const char* name) const {
    return library ? reinterpret_cast<F*>(dlsym(library, name)) : nullptr;
  }
  decltype(&Pa_Initialize) initialize = Get<decltype(Pa_Initialize)>("Pa_Initialize");
  decltype(&Pa_Terminate) terminate = Get<decltype(Pa_Terminate)>("Pa_Terminate");
  decltype(&Pa_OpenDefaultStream) open = Get<decltype(Pa_OpenDefaultStream)>("Pa_OpenDefaultStream");
  decltype(&Pa_StartStream) start = Get<decltype(Pa_StartStream)>("Pa_StartStream");
  decltype(&Pa_WriteStream) write = Get<decltype(Pa_WriteStream)>("Pa_WriteStream");
  decltype(&Pa_CloseStream) close = Get<decltype(Pa_CloseStream)>("Pa_CloseStream");
  decltype(&Pa_GetErrorText) errorText = Get<decltype(Pa_GetErrorText)>("Pa_GetErrorText");
  // Every entry point must resolve; a library lacking any one of them counts as not installed.
  bool Loaded() const { return initialize && terminate && open && start && write && close && errorText; }
  ~PortAudio() {
    if (library) dlclose(library);
  }
};

// The default output through a blocking PortAudio stream.
class SystemOutput final : public AudioOutput {
 public:
  SystemOutput(std::uint32_t rate, std::uint16_t channels) : channels_(channels) {
    if (!pa_.Loaded()) {
      throw HostError(kExitProcessing, "edit: PortAudio (libportaudio2) is not installed, so nothing can be heard; "
                                       "--device null edits without sound");
    }
    // Fail throws from the constructor, where the destructor will not run, so it closes what was
    // opened itself; initialised_ is set only after success, so a failed start never calls
    // terminate.
    if (const PaError status = pa_.initialize(); status != paNoError) Fail("the audio system did not start", status);
    initialised_ = true;
    // No input channels and no callback give a blocking output stream that Write feeds.
    PaError status = pa_.open(&stream_, 0, channels, paFloat32, rate, paFramesPerBufferUnspecified, nullptr, nullptr);
    if (status != paNoError) Fail("the default audio output cannot play " + std::to_string(rate) + " Hz", status);
    if ((status = pa_.start(stream_)) != paNoError) Fail("the default audio output did not start", status);
  }
  ~SystemOutput() override { Close(); }

  bool Write(const float* samples, std::int64_t frames, std::string* error) override {
    for (std::int64_t done = 0; done < frames;) {
      // At most 4096 frames per call: 10000 frames go as 4096, 4096 and 1808, each starting done
      // times channels_ interleaved samples in.
      const auto chunk = static_cast<unsigned long>(std::min<std::int64_t>(frames - done, 4096));
      const PaError status = pa_.write(stream_, samples + done * channels_, chunk);
      // An underflow is a dropout the listener heard; playing goes on.
      if (status != paNoError && status != paOutputUnderflowed) {
        *error = std::string("the audio output failed (") + pa_.errorText(status) + ")";
        return false;
      }
      done += chunk;
    }
    return true;
  }

 private:
  [[noreturn]] void Fail(const std::string& what, PaError status) {
    const std::string reason = pa_.errorText(status);
    Close();
    throw HostError(kExitProcessing, "edit: " + what + " (" + reason + "); --device null edits without sound");
  }
  // Closes the stream before terminating the library and clears both, so a second call does
  // nothing.
  void Close() {
    if (stream_) pa_.close(stream_);
    stream_ = nullptr;
    if (initialised_) pa_.terminate();
    initialised_ = false;
  }

  const PortAudio pa_;
  const std::uint16_t channels_;
  PaStream* stream_ = nullptr;
  bool initialised_ = false;
};
}  // namespace

std::unique_ptr<AudioOutput> AudioOutput::Open(const std::string& device, std::uint32_t rate, std::uint16_t channels) {
  if (device == "null") return std::make_unique<NullOutput>(rate);
  if (device == "default") return std::make_unique<SystemOutput>(rate, channels);
  // Names are matched exactly; any other name exits with kExitBadInput, while a failure to open a
  // real device exits with kExitProcessing.
  throw HostError(kExitBadInput, "--device: \"" + device + "\" is not an output (default or null)");
}
