// A Windows host in miniature, written against the toolchain's own COM and DirectShow
// headers: it creates a registered plug-in by class identifier, sets parameters through
// the standard media-parameter interface, and has the system's filter graph manager play
// a WAV file through it (file source, the system's WAVE parser, the plug-in, a sample
// grabber, a null renderer). It pauses, stops, then runs to completion and writes every
// sample the plug-in delivered, as raw 32-bit floats. A plug-in that takes the host's
// musical time gets the client's timing services (a constant tempo) and any notes, sent as
// timed events before the graph runs.
//
//   graph_client CLSID IN.wav OUT.raw [INDEX=VALUE...] [--tempo=BPM] [--note=TICK,KEY,VELOCITY,LENGTH...]
//                [--no-pause]
//
// Ticks are 960 to the beat; a note's LENGTH is in ticks. --no-pause runs at once, for a
// plug-in whose state carries across a stop by design.
//
// Prints "format TAG CHANNELS RATE" of the plug-in's output, then "buffer FRAMES", the
// largest buffer it delivered; exit 0 on success, 1 with a line on stderr naming the step
// that failed.
#include <windows.h>
#include <dshow.h>
#include <qedit.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

// Interfaces the toolchain does not declare as a plug-in answers them. Declared with
// external linkage: in an unnamed namespace, with no implementation in this file, the
// compiler would take every call through them for unreachable.
namespace plugin_interfaces {

// The media-parameter interface in the standard's slot order (the toolchain's medparam.h
// lists its methods alphabetically, which a host must not call through).
const IID kIidMediaParams = {0x6D6CBB61, 0xA223, 0x44AA, {0x84, 0x2F, 0xA2, 0xF0, 0x67, 0x50, 0xBE, 0x6E}};
struct StandardMediaParams : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetParam(DWORD index, float* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetParam(DWORD index, float value) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddEnvelope(DWORD index, DWORD count, const void* segments) = 0;
  virtual HRESULT STDMETHODCALLTYPE FlushEnvelope(DWORD index, LONGLONG start, LONGLONG end) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetTimeFormat(GUID format, DWORD data) = 0;
};

// The instrument interfaces a plug-in offers a host with musical time, and the timing
// services the host offers back: the suite's own, declared here in their slot order.
const IID kIidInstrumentInput = {0x5BBDF239, 0x3046, 0x4DAA, {0x8A, 0xDD, 0x3B, 0x93, 0x73, 0x54, 0x5B, 0x74}};
const IID kIidHostTempoMap = {0xFF76F7C3, 0xF166, 0x11D1, {0xA8, 0xE0, 0x00, 0x00, 0xA0, 0x09, 0x0D, 0xAF}};
const IID kIidHostTimeConverter = {0xFF94ABA0, 0x4DF9, 0x4120, {0x94, 0x7D, 0x5E, 0x30, 0x3E, 0x49, 0xB8, 0x1F}};

// A note as a host fills it: the first 20 bytes of the event record, packed.
#pragma pack(push, 1)
struct HostNote {
  INT32 hostTime;
  BYTE byte4;
  BYTE channel;
  INT32 type;
  BYTE key;
  BYTE velocity;
  BYTE releaseVelocity;
  INT32 duration;
  BYTE reserved[3];
};
#pragma pack(pop)
static_assert(sizeof(HostNote) == 20, "a host fills 20 bytes of an event");

struct TimedEventList : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetCount(INT32* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetItem(INT32 index, void* item) = 0;
};

struct InstrumentInput : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Connect(IUnknown* host) = 0;
  virtual HRESULT STDMETHODCALLTYPE Disconnect() = 0;
  virtual HRESULT STDMETHODCALLTYPE ResetTransport(INT32 hostTime) = 0;
  virtual HRESULT STDMETHODCALLTYPE Loop(INT32 first, INT32 second) = 0;
  virtual HRESULT STDMETHODCALLTYPE Flush(INT32 unused) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddTimedEvents(INT32 unused1, INT32 unused2, INT32 sourceTag,
                                                   TimedEventList* events) = 0;
};

struct HostTempoMap : IUnknown {
  virtual INT32 STDMETHODCALLTYPE TicksToMilliseconds(INT32 ticks) = 0;
  virtual INT32 STDMETHODCALLTYPE MillisecondsToTicks(INT32 milliseconds) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
  virtual INT32 STDMETHODCALLTYPE TempoAt(INT32 tick, INT32* unused, INT32* tempo) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
  virtual HRESULT STDMETHODCALLTYPE ReleaseTempoQuery(INT32 query) = 0;
};

// A time converted in place: format 2 sample frames, 3 ticks.
struct HostTime {
  INT32 format;
  INT32 padding;
  LONGLONG value;
};

struct HostTimeConverter : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE ConvertTime(HostTime* time, INT32 targetFormat) = 0;
};

}  // namespace plugin_interfaces

using namespace plugin_interfaces;

namespace {

// The toolchain's qedit.h declares the grabber's interfaces but not these two classes.
const CLSID kSampleGrabber = {0xC1F400A0, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
const CLSID kNullRenderer = {0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

[[noreturn]] void Fail(const char* step, HRESULT hr) {
  std::fprintf(stderr, "graph_client: %s failed (0x%08lX)\n", step, static_cast<unsigned long>(hr));
  std::exit(1);
}

void Check(HRESULT hr, const char* step) {
  if (FAILED(hr)) Fail(step, hr);
}

template <typename T>
void Release(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// Keeps every buffer the grabber sees; Stop clears what a pause delivered.
class Collector final : public ISampleGrabberCB {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_ISampleGrabberCB) {
      *object = static_cast<ISampleGrabberCB*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }   // lives on main's stack
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE SampleCB(double, IMediaSample* sample) override {
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data))) return S_OK;
    const long length = sample->GetActualDataLength();
    EnterCriticalSection(&lock_);
    bytes_.insert(bytes_.end(), data, data + length);
    if (length > largest_) largest_ = length;
    LeaveCriticalSection(&lock_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE BufferCB(double, BYTE*, long) override { return S_OK; }

  Collector() { InitializeCriticalSection(&lock_); }
  ~Collector() { DeleteCriticalSection(&lock_); }
  void Clear() {
    EnterCriticalSection(&lock_);
    bytes_.clear();
    largest_ = 0;
    LeaveCriticalSection(&lock_);
  }
  const std::vector<BYTE>& bytes() const { return bytes_; }
  long largest() const { return largest_; }

 private:
  CRITICAL_SECTION lock_;
  std::vector<BYTE> bytes_;
  long largest_ = 0;
};

// The nearest integer, ties to even, as a host's timing rounds.
LONGLONG Nearest(double value) { return static_cast<LONGLONG>(std::nearbyint(value)); }

// One tempo throughout, 960 ticks to the beat. Lives on main's stack.
class Timing final : public HostTempoMap, public HostTimeConverter {
 public:
  Timing(double beatsPerMinute, DWORD sampleRate) : bpm_(beatsPerMinute), rate_(sampleRate) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == kIidHostTempoMap) {
      *object = static_cast<HostTempoMap*>(this);
    } else if (iid == kIidHostTimeConverter) {
      *object = static_cast<HostTimeConverter*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  INT32 STDMETHODCALLTYPE TicksToMilliseconds(INT32 ticks) override {
    return static_cast<INT32>(Nearest(Seconds(ticks) * 1000.0));
  }
  INT32 STDMETHODCALLTYPE MillisecondsToTicks(INT32 milliseconds) override {
    return static_cast<INT32>(Nearest(Ticks(milliseconds / 1000.0)));
  }
  HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
  INT32 STDMETHODCALLTYPE TempoAt(INT32, INT32* unused, INT32* tempo) override {
    if (unused) *unused = 0;
    if (tempo) *tempo = static_cast<INT32>(std::lround(bpm_ * 100.0));
    return 0;
  }
  HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReleaseTempoQuery(INT32) override { return S_OK; }

  HRESULT STDMETHODCALLTYPE ConvertTime(HostTime* time, INT32 targetFormat) override {
    if (!time) return E_POINTER;
    if ((time->format != 2 && time->format != 3) || (targetFormat != 2 && targetFormat != 3)) return E_INVALIDARG;
    if (time->format != targetFormat) {
      const double value = static_cast<double>(time->value);
      time->value = targetFormat == 3 ? Nearest(Ticks(value / rate_)) : Nearest(Seconds(value) * rate_);
      time->format = targetFormat;
    }
    return S_OK;
  }

 private:
  static constexpr double kTicksPerBeat = 960;
  double Seconds(double ticks) const { return ticks * 60.0 / (bpm_ * kTicksPerBeat); }
  double Ticks(double seconds) const { return seconds * bpm_ * kTicksPerBeat / 60.0; }

  double bpm_;
  DWORD rate_;
};

// The notes, handed over as one timed list. Lives on main's stack.
class NoteList final : public TimedEventList {
 public:
  explicit NoteList(std::vector<HostNote> notes) : notes_(std::move(notes)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = iid == IID_IUnknown ? this : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetCount(INT32* count) override {
    *count = static_cast<INT32>(notes_.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetItem(INT32 index, void* item) override {
    if (!item) return E_POINTER;
    if (index < 0 || index >= static_cast<INT32>(notes_.size())) return E_INVALIDARG;
    std::memcpy(item, &notes_[static_cast<std::size_t>(index)], sizeof(HostNote));
    return S_OK;
  }

 private:
  std::vector<HostNote> notes_;
};

IPin* FindPin(IBaseFilter* filter, PIN_DIRECTION wanted) {
  IEnumPins* pins = nullptr;
  Check(filter->EnumPins(&pins), "EnumPins");
  IPin* pin = nullptr;
  while (pins->Next(1, &pin, nullptr) == S_OK) {
    PIN_DIRECTION direction;
    if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted) break;
    Release(pin);
  }
  Release(pins);
  if (!pin) Fail(wanted == PINDIR_INPUT ? "finding an input pin" : "finding an output pin", E_FAIL);
  return pin;
}

std::wstring Wide(const char* text) {
  std::wstring wide;
  for (; *text; ++text) wide += static_cast<wchar_t>(static_cast<unsigned char>(*text));
  return wide;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: graph_client CLSID IN.wav OUT.raw [INDEX=VALUE...] [--tempo=BPM] "
                 "[--note=TICK,KEY,VELOCITY,LENGTH...]\n");
    return 2;
  }
  Check(CoInitializeEx(nullptr, COINIT_MULTITHREADED), "CoInitializeEx");

  CLSID clsid;
  Check(CLSIDFromString(Wide(argv[1]).c_str(), &clsid), "CLSIDFromString");
  IBaseFilter* plugin = nullptr;
  Check(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&plugin)),
        "creating the plug-in");
  double tempo = 120;
  bool pauseFirst = true;
  std::vector<HostNote> notes;
  {
    StandardMediaParams* params = nullptr;
    Check(plugin->QueryInterface(kIidMediaParams, reinterpret_cast<void**>(&params)), "asking for IMediaParams");
    for (int i = 4; i < argc; ++i) {
      unsigned index = 0;
      float value = 0;
      int tick = 0, key = 0, velocity = 0, length = 0;
      if (std::sscanf(argv[i], "--tempo=%lf", &tempo) == 1) continue;
      if (std::strcmp(argv[i], "--no-pause") == 0) {
        pauseFirst = false;
        continue;
      }
      if (std::sscanf(argv[i], "--note=%d,%d,%d,%d", &tick, &key, &velocity, &length) == 4) {
        HostNote note = {};
        note.hostTime = tick;
        note.key = static_cast<BYTE>(key);
        note.velocity = static_cast<BYTE>(velocity);
        note.duration = length;
        notes.push_back(note);
        continue;
      }
      if (std::sscanf(argv[i], "%u=%f", &index, &value) != 2) Fail("reading a setting", E_INVALIDARG);
      Check(params->SetParam(index, value), "SetParam");
    }
    Release(params);
  }

  IGraphBuilder* graph = nullptr;
  Check(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                         reinterpret_cast<void**>(&graph)),
        "creating the filter graph manager");
  IBaseFilter* source = nullptr;
  Check(graph->AddSourceFilter(Wide(argv[2]).c_str(), L"Source", &source), "AddSourceFilter");
  Check(graph->AddFilter(plugin, L"Plug-in"), "adding the plug-in");

  IBaseFilter* grabberFilter = nullptr;
  Check(CoCreateInstance(kSampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                         reinterpret_cast<void**>(&grabberFilter)),
        "creating the sample grabber");
  ISampleGrabber* grabber = nullptr;
  Check(grabberFilter->QueryInterface(IID_ISampleGrabber, reinterpret_cast<void**>(&grabber)), "ISampleGrabber");
  AM_MEDIA_TYPE audio = {};
  audio.majortype = MEDIATYPE_Audio;
  Check(grabber->SetMediaType(&audio), "ISampleGrabber::SetMediaType");
  Collector collector;
  Check(grabber->SetCallback(&collector, 0), "ISampleGrabber::SetCallback");
  Check(graph->AddFilter(grabberFilter, L"Grabber"), "adding the sample grabber");
  IBaseFilter* renderer = nullptr;
  Check(CoCreateInstance(kNullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                         reinterpret_cast<void**>(&renderer)),
        "creating the null renderer");
  Check(graph->AddFilter(renderer, L"Renderer"), "adding the null renderer");

  // The graph manager finds the parser between the source and the plug-in itself.
  IPin* sourceOut = FindPin(source, PINDIR_OUTPUT);
  IPin* pluginIn = FindPin(plugin, PINDIR_INPUT);
  IPin* pluginOut = FindPin(plugin, PINDIR_OUTPUT);
  IPin* grabberIn = FindPin(grabberFilter, PINDIR_INPUT);
  IPin* grabberOut = FindPin(grabberFilter, PINDIR_OUTPUT);
  IPin* rendererIn = FindPin(renderer, PINDIR_INPUT);
  Check(graph->Connect(sourceOut, pluginIn), "connecting the source to the plug-in");
  Check(graph->ConnectDirect(pluginOut, grabberIn, nullptr), "connecting the plug-in to the grabber");
  Check(graph->ConnectDirect(grabberOut, rendererIn, nullptr), "connecting the grabber to the renderer");

  AM_MEDIA_TYPE type = {};
  Check(pluginOut->ConnectionMediaType(&type), "ConnectionMediaType");
  if (type.formattype == FORMAT_WaveFormatEx && type.cbFormat >= sizeof(WAVEFORMATEX)) {
    const auto* format = reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
    std::printf("format %u %u %lu\n", format->wFormatTag, format->nChannels,
                static_cast<unsigned long>(format->nSamplesPerSec));
  }
  DWORD sampleRate = 0;
  long blockAlign = 0;
  if (type.formattype == FORMAT_WaveFormatEx && type.cbFormat >= sizeof(WAVEFORMATEX)) {
    sampleRate = reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat)->nSamplesPerSec;
    blockAlign = reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat)->nBlockAlign;
  }
  if (sampleRate == 0 || blockAlign == 0) Fail("reading the output format", E_FAIL);
  CoTaskMemFree(type.pbFormat);
  if (type.pUnk) type.pUnk->Release();

  // A plug-in with an instrument input gets the host's musical time, as a host connects it
  // before the graph first pauses; one without takes no notes.
  Timing timing(tempo, sampleRate);
  InstrumentInput* instrument = nullptr;
  if (SUCCEEDED(plugin->QueryInterface(kIidInstrumentInput, reinterpret_cast<void**>(&instrument)))) {
    Check(instrument->Connect(static_cast<HostTempoMap*>(&timing)), "connecting the host's timing");
    Check(instrument->ResetTransport(0), "ResetTransport");
  } else if (!notes.empty()) {
    Fail("asking for the instrument input", E_NOINTERFACE);
  }

  IMediaControl* control = nullptr;
  Check(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), "IMediaControl");
  IMediaEvent* events = nullptr;
  Check(graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events)), "IMediaEvent");

  // Paused, the renderer holds the first delivery; stopping must not hang on it.
  if (pauseFirst) {
    OAFilterState state;
    Check(control->Pause(), "Pause");
    Check(control->GetState(10000, &state), "waiting for the pause");
    Check(control->Stop(), "Stop");
    collector.Clear();
  }
  // The notes go ahead of the stream; the plug-in keeps them until their frames come.
  NoteList noteList(notes);
  if (instrument) {
    Check(instrument->ResetTransport(0), "ResetTransport after Stop");
    if (!notes.empty()) Check(instrument->AddTimedEvents(0, 0, 0, &noteList), "AddTimedEvents");
  }
  Check(control->Run(), "Run");
  long code = 0;
  Check(events->WaitForCompletion(60000, &code), "waiting for the end of the stream");
  if (code != EC_COMPLETE) Fail("running to completion", E_FAIL);
  Check(control->Stop(), "the final Stop");
  std::printf("buffer %ld\n", collector.largest() / blockAlign);

  FILE* out = std::fopen(argv[3], "wb");
  if (!out) Fail("opening the output file", E_FAIL);
  const std::vector<BYTE>& bytes = collector.bytes();
  if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
    Fail("writing the output file", E_FAIL);
  }

  for (IPin* pin : {sourceOut, pluginIn, pluginOut, grabberIn, grabberOut, rendererIn}) pin->Release();
  grabber->SetCallback(nullptr, 0);
  if (instrument) instrument->Disconnect();
  Release(instrument);
  Release(events);
  Release(control);
  Release(grabber);
  Release(renderer);
  Release(grabberFilter);
  Release(source);
  Release(graph);
  Release(plugin);
  CoUninitialize();
  return 0;
}
