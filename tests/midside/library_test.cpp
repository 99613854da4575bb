// The mid/side libraries as a host meets them: loaded by path, reached through their four
// exports, their filters connected between a host's source and sink and streamed.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "hosting/plugin_module.h"
#include "platform/filter_graph.h"
#include "platform/filter_interfaces.h"
#include "platform/host_interfaces.h"
#include "platform/media_params.h"
#include "platform/registry.h"
#include "tests/support/test_graph.h"

namespace {
// Class ids the two libraries answer to: the encoder filter, its property page, the decoder filter
// and its page. RegisterAndUnregister and the two-process test spell the same ids out as text
// inside key paths, so any change here must be repeated there.
constexpr CLSID kEncoder = MakeGuid("{720ACFBB-A83B-42EF-B218-5F7F44BB8164}");
constexpr CLSID kEncoderPage = MakeGuid("{80AEEC7A-AFF6-42FF-8B38-FEA2150B129A}");
constexpr CLSID kDecoder = MakeGuid("{D6EFB257-A157-4574-B312-75A3FCB43B2A}");
constexpr CLSID kDecoderPage = MakeGuid("{C8BAF904-1BEC-4D2E-A2FF-C9D9AD4C29E0}");

// A library of the build's plug-in folder, by name.
std::string PluginPath(const std::string& library) { return std::string(VANTREL_PLUGIN_DIR) + "/" + library + ".so"; }

// Opened in binary mode so the bytes come back unaltered, which lets the malformed-registry test
// compare the file with what it wrote, character for character.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each test gets its own registry file.
class MidSideLibraries : public ::testing::Test {
 protected:
  // The fixture's members, including both loaded modules, are built before SetUp runs. mkdtemp
  // rewrites the XXXXXX in place through pattern.data(), so pattern holds the real folder name
  // afterwards. setenv with overwrite 1 points this process, and any child it forks, at this
  // test's own classes.reg.
  void SetUp() override {
    // A fresh folder of its own, whatever else runs beside it.
    std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-library-test-XXXXXX").string();
    // On failure strerror(errno) reports why the folder could not be made.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    directory = pattern;
    registryFile = (directory / "classes.reg").string();
    setenv("VANTREL_REGISTRY", registryFile.c_str(), 1);
  }
  // Stops each tracked filter, then disconnects its pins, before any reference is dropped. The
  // tracked filters include the test sources and sinks that Connect and Track add.
  void TearDown() override {
    // Connected pins hold each other's filters, as in any graph: a host breaks the
    // connections before it lets go of the filters.
    for (const ComPtr<IBaseFilter>& filter : filters) {
      filter->Stop();
      DisconnectFilter(filter.Get());
    }
    // Members are destroyed in reverse order of declaration, so filters would otherwise be
    // released after the two modules declared below it. Clearing here releases them while both
    // libraries are still loaded.
    filters.clear();
    // Unset only after every filter is gone, then the test's folder and its registry file are
    // removed.
    unsetenv("VANTREL_REGISTRY");
    std::filesystem::remove_all(directory);
  }

  // Returns the same pointer so a call can be wrapped in place. Everything kept here is stopped
  // and disconnected in TearDown.
  IBaseFilter* Track(IBaseFilter* filter) {
    filters.emplace_back(filter);
    return filter;
  }

  // Uses EXPECT rather than ASSERT, so a refused class lets the test continue with an empty
  // pointer. Only an object that was actually created is tracked.
  ComPtr<IBaseFilter> Create(const PluginModule& library, const CLSID& clsid) {
    ComPtr<IBaseFilter> filter;
    EXPECT_EQ(library.CreateInstance(clsid, IID_IBaseFilter, filter.PutVoid()), S_OK);
    if (filter) Track(filter.Get());
    return filter;
  }
  // FindPin's result code is ignored. Callers get whatever the filter wrote into pin, so an
  // unknown name shows up as an empty or failing pin further on.
  static ComPtr<IPin> FindPin(IBaseFilter* filter, const char16_t* name) {
    ComPtr<IPin> pin;
    filter->FindPin(name, pin.Put());
    return pin;
  }
  // Uses two different sentinels. "<no key>" means the key itself is missing. "<no value>" means
  // the key exists but the named value is absent. RegisterAndUnregister relies on telling these
  // apart, for example a list key that survives without a default value. The handle is closed
  // before either outcome is returned.
  std::string Value(const std::string& key, const char* name) {
    HKEY handle = nullptr;
    if (RegOpenKey(HKEY_CLASSES_ROOT, key.c_str(), &handle) != ERROR_SUCCESS) return "<no key>";
    std::string value;
    const LONG error = RegQueryValue(handle, name, &value);
    RegCloseKey(handle);
    return error == ERROR_SUCCESS ? value : "<no value>";
  }

  // Filters and test endpoints whose connections TearDown breaks before releasing them.
  std::vector<ComPtr<IBaseFilter>> filters;
  std::filesystem::path directory;
  std::string registryFile;
  // Both libraries are loaded from the build's plug-in folder when the fixture is constructed,
  // before SetUp sets the registry variable.
  PluginModule encoder{PluginPath("VtEncoder")};
  PluginModule decoder{PluginPath("VtDecoder")};
};

// Holds the test source and sink so they stay reachable after Connect returns. They are also
// tracked for teardown.
struct Chain {
  ComPtr<TestSource> source;
  ComPtr<TestSink> sink;
};

// Builds a source offering in and a fresh sink, then connects the source to the filter's "Input"
// with that exact type. It then connects the filter's "Output" to the sink with no type, so the
// filter proposes its own. Both results are handed back rather than asserted, so
// NegotiationRefusals can expect refusals. The output connection is attempted even when the input
// was refused.
Chain Connect(IBaseFilter* filter, const WAVEFORMATEX& in, HRESULT* inputStatus, HRESULT* outputStatus,
              std::vector<ComPtr<IBaseFilter>>& tracked) {
  Chain chain{ComPtr<TestSource>::Adopt(new TestSource(in, 1024)), ComPtr<TestSink>::Adopt(new TestSink())};
  tracked.emplace_back(chain.source.Get());
  tracked.emplace_back(chain.sink.Get());
  ComPtr<IPin> input;
  ComPtr<IPin> output;
  filter->FindPin(u"Input", input.Put());
  filter->FindPin(u"Output", output.Put());
  *inputStatus = chain.source->Output()->Connect(input.Get(), &MediaType::Audio(in).Get());
  *outputStatus = output->Connect(chain.sink->Input(), nullptr);
  return chain;
}
}  // namespace

// Lists each library's dynamic, defined symbols and keeps only those whose kind is T, D or B.
// Those are global code, initialised data and uninitialised data. Lowercase local kinds and other
// letters, such as weak symbols, are not counted.
TEST_F(MidSideLibraries, ExportOnlyTheFourEntryPoints) {
  for (const PluginModule* library : {&encoder, &decoder}) {
    const std::string command = "nm -D --defined-only " + library->Path();
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> exported;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
      char kind = 0;
      char name[400];
      // "%*s" skips the address column. A line such as "0000000000001a20 T DllGetClassObject"
      // yields kind 'T' and that name, and names are cut at 399 characters.
      if (std::sscanf(line, "%*s %c %399s", &kind, name) == 2 && (kind == 'T' || kind == 'D' || kind == 'B')) {
        exported.insert(name);
      }
    }
    // pclose returns the wait status, so 0 means nm ran and exited with status zero.
    ASSERT_EQ(pclose(pipe), 0);
    EXPECT_EQ(exported, (std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                                "DllUnregisterServer"}))
        << library->Path();
  }
}

// CanUnloadNow answers S_FALSE while any object of the library is alive or a server lock is held,
// and S_OK once none remain. Each block below raises exactly one such hold and then drops it.
TEST_F(MidSideLibraries, ClassObjectsAndUnloading) {
  ComPtr<IClassFactory> factory;
  EXPECT_EQ(encoder.GetClassObject(kEncoder, IID_IClassFactory, factory.PutVoid()), S_OK);
  EXPECT_EQ(encoder.CanUnloadNow(), S_FALSE);  // the factory is an object of the library
  factory.Reset();
  EXPECT_EQ(encoder.CanUnloadNow(), S_OK);

  void* object = nullptr;
  // A library serves only its own class, the factory offers no media-params interface, and a null
  // out pointer is refused before anything is created.
  EXPECT_EQ(encoder.GetClassObject(kDecoder, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(encoder.GetClassObject(kEncoder, IID_IMediaParams, &object), E_NOINTERFACE);
  EXPECT_EQ(encoder.GetClassObject(kEncoder, IID_IClassFactory, nullptr), E_POINTER);

  // The page object is an object of the library too; nothing edited, nothing to apply.
  ComPtr<IPropertyPage> page;
  ASSERT_EQ(encoder.CreateInstance(kEncoderPage, IID_IPropertyPage, page.PutVoid()), S_OK);
  EXPECT_EQ(page->IsPageDirty(), S_FALSE);
  EXPECT_EQ(page->Apply(), S_OK);
  EXPECT_EQ(encoder.CanUnloadNow(), S_FALSE);
  page.Reset();
  EXPECT_EQ(encoder.CanUnloadNow(), S_OK);

  ComPtr<IBaseFilter> filter;
  ASSERT_EQ(encoder.CreateInstance(kEncoder, IID_IBaseFilter, filter.PutVoid()), S_OK);
  ComPtr<IMediaParams> params;
  // The result code is unchecked. If the query failed, params is empty and the S_FALSE expectation
  // below fails.
  filter->QueryInterface(IID_IMediaParams, params.PutVoid());
  filter.Reset();
  EXPECT_EQ(encoder.CanUnloadNow(), S_FALSE);  // the engine outlives the filter
  params.Reset();
  EXPECT_EQ(encoder.CanUnloadNow(), S_OK);

  // The lock taken through one factory is released through a second one. The count therefore
  // belongs to the library, not to the factory object that took it.
  ASSERT_EQ(encoder.GetClassObject(kEncoder, IID_IClassFactory, factory.PutVoid()), S_OK);
  factory->LockServer(1);
  factory.Reset();
  EXPECT_EQ(encoder.CanUnloadNow(), S_FALSE);
  ASSERT_EQ(encoder.GetClassObject(kEncoder, IID_IClassFactory, factory.PutVoid()), S_OK);
  factory->LockServer(0);
  factory.Reset();
  EXPECT_EQ(encoder.CanUnloadNow(), S_OK);
}

// Checks the decoder filter's side interfaces, the identity rule across them, and its pin
// enumeration.
TEST_F(MidSideLibraries, FilterInterfaces) {
  ComPtr<IBaseFilter> filter = Create(decoder, kDecoder);
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(filter->QueryInterface(IID_IDispatch, dispatch.PutVoid()), S_OK);
  std::uint32_t count = 0;
  EXPECT_EQ(dispatch->GetTypeInfoCount(&count), E_NOTIMPL);

  ComPtr<ISpecifyPropertyPages> pages;
  ASSERT_EQ(filter->QueryInterface(IID_ISpecifyPropertyPages, pages.PutVoid()), S_OK);
  CAUUID list{};
  EXPECT_EQ(pages->GetPages(nullptr), E_POINTER);
  ASSERT_EQ(pages->GetPages(&list), S_OK);
  ASSERT_EQ(list.cElems, 1u);
  EXPECT_EQ(list.pElems[0], kDecoderPage);
  // GetPages allocates the array, and the caller frees it with CoTaskMemFree.
  CoTaskMemFree(list.pElems);

  CLSID clsid{};
  filter->GetClassID(&clsid);
  EXPECT_EQ(clsid, kDecoder);
  // The same object whichever interface it is reached through.
  ComPtr<IUnknown> viaFilter = filter.As<IUnknown>(IID_IUnknown);
  ComPtr<IUnknown> viaPages = pages.As<IUnknown>(IID_IUnknown);
  EXPECT_EQ(viaFilter.Get(), viaPages.Get());

  ComPtr<IEnumPins> pins;
  ASSERT_EQ(filter->EnumPins(pins.Put()), S_OK);
  IPin* found[3] = {};
  ULONG fetched = 0;
  // Three slots are asked for but only two pins exist, so Next returns S_FALSE with fetched 2 and
  // leaves found[2] null.
  EXPECT_EQ(pins->Next(3, found, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  PIN_INFO info{};
  found[0]->QueryPinInfo(&info);
  EXPECT_EQ(std::u16string(info.achName), u"Input");
  EXPECT_EQ(info.dir, PINDIR_INPUT);
  // QueryPinInfo hands back a referenced filter, and each pin from Next is referenced too. Both
  // must be released here.
  info.pFilter->Release();
  found[1]->QueryPinInfo(&info);
  EXPECT_EQ(std::u16string(info.achName), u"Output");
  info.pFilter->Release();
  found[0]->Release();
  found[1]->Release();
}

// The encoder describes Output Mode to the suite's own host: its record as the table gives
// it, and the names its page shows. Published slots, slots beyond the table and the
// decoder's unused slot are not described.
TEST_F(MidSideLibraries, DescribeTheSlotsOfTheirPages) {
  // The temporary filter from Create is released at the end of this statement. The tracked copy in
  // filters keeps the object, and so slots, alive.
  const auto slots = Create(encoder, kEncoder).As<IUnpublishedParams>(IID_IUnpublishedParams);
  ASSERT_TRUE(slots);
  MP_PARAMINFO info{};
  ASSERT_EQ(slots->GetSlotInfo(1, &info), S_OK);
  EXPECT_EQ(std::u16string(info.label), u"Output Mode");
  EXPECT_EQ(info.min, 0.0f);
  EXPECT_EQ(info.max, 2.0f);
  EXPECT_EQ(info.neutral, 0.0f);
  WCHAR* text = nullptr;
  ASSERT_EQ(slots->GetSlotText(1, &text), S_OK);
  std::vector<std::u16string> parts;
  // The text is a run of zero-terminated strings ended by an empty one. Requiring two parts first
  // keeps the empty second string from ending the loop. For "Output Mode\0\0Both\0…\0Side only
  // (Right Channel)\0\0", at moves 12 places to the empty part, then 1 to "Both", and stops on the
  // final zero after five parts.
  for (const WCHAR* at = text; parts.size() < 2 || *at; at += parts.back().size() + 1) parts.emplace_back(at);
  CoTaskMemFree(text);
  EXPECT_EQ(parts, (std::vector<std::u16string>{u"Output Mode", u"", u"Both", u"Mid only (Left Channel)",
                                                u"Side only (Right Channel)"}));
  EXPECT_EQ(slots->GetSlotInfo(1, nullptr), E_POINTER);
  EXPECT_EQ(slots->GetSlotText(1, nullptr), E_POINTER);
  // Slot 0 is published and slot 2 lies beyond the table, so both are refused on both calls.
  for (const DWORD index : {0u, 2u}) {
    EXPECT_EQ(slots->GetSlotInfo(index, &info), E_INVALIDARG) << index;
    EXPECT_EQ(slots->GetSlotText(index, &text), E_INVALIDARG) << index;
  }
  const auto unused = Create(decoder, kDecoder).As<IUnpublishedParams>(IID_IUnpublishedParams);
  ASSERT_TRUE(unused);
  EXPECT_EQ(unused->GetSlotInfo(1, &info), E_INVALIDARG);
}

// Each format is tried on both libraries. Only float stereo is accepted on the input, and the
// output status is not checked.
TEST_F(MidSideLibraries, NegotiationRefusals) {
  struct Case {
    const char* what;
    WAVEFORMATEX in;
    HRESULT input;
  };
  // Fields are tag, channels, rate, bytes per second, block align, bits and extra size. Block
  // align is 4 because 2 channels take 2 bytes each, giving 44100 × 4 = 176400 bytes per second.
  const WAVEFORMATEX pcm16{WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
  for (const Case& c : {Case{"float stereo", FloatWaveFormat(44100, 2), S_OK},
                        Case{"16-bit PCM", pcm16, VFW_E_TYPE_NOT_ACCEPTED},
                        Case{"mono", FloatWaveFormat(44100, 1), VFW_E_TYPE_NOT_ACCEPTED}}) {
    for (const auto& [library, clsid] : {std::pair{&encoder, kEncoder}, std::pair{&decoder, kDecoder}}) {
      ComPtr<IBaseFilter> filter = Create(*library, clsid);
      HRESULT input = S_OK, output = S_OK;
      // Each chain goes out of scope at the end of the iteration. Its source and sink remain
      // tracked, so teardown still disconnects them.
      Chain chain = Connect(filter.Get(), c.in, &input, &output, filters);
      EXPECT_EQ(input, c.input) << c.what;
    }
  }
  // 48 000 Hz in, then a 44 100 Hz type proposed for the output.
  ComPtr<IBaseFilter> filter = Create(encoder, kEncoder);
  HRESULT input = S_OK, output = S_OK;
  Chain chain = Connect(filter.Get(), FloatWaveFormat(48000, 2), &input, &output, filters);
  ASSERT_EQ(input, S_OK);
  ComPtr<IPin> out = FindPin(filter.Get(), u"Output");
  // Both ends of the output connection are broken so it can be re-made with a different proposal.
  out->Disconnect();
  chain.sink->Input()->Disconnect();
  // The output must run at the input's 48000 Hz, so a 44100 Hz proposal is both declined by
  // QueryAccept and refused by Connect.
  EXPECT_EQ(out->QueryAccept(&MediaType::Audio(FloatWaveFormat(44100, 2)).Get()), S_FALSE);
  EXPECT_EQ(out->Connect(chain.sink->Input(), &MediaType::Audio(FloatWaveFormat(44100, 2)).Get()),
            VFW_E_TYPE_NOT_ACCEPTED);
  EXPECT_EQ(out->Connect(chain.sink->Input(), nullptr), S_OK);  // proposes the input's own type
  AM_MEDIA_TYPE type{};
  ASSERT_EQ(out->ConnectionMediaType(&type), S_OK);
  EXPECT_EQ(MediaType::WaveFormatOf(type)->nSamplesPerSec, 48000u);
  // Frees the format block that ConnectionMediaType allocated.
  FreeMediaType(type);
}

// Runs an encoder and a decoder back to back between a source and a sink, and expects the input
// back within 1e-6.
TEST_F(MidSideLibraries, EncodeThenDecodeThroughPins) {
  ComPtr<IBaseFilter> encoderFilter = Create(encoder, kEncoder);
  ComPtr<IBaseFilter> decoderFilter = Create(decoder, kDecoder);
  const WAVEFORMATEX format = FloatWaveFormat(44100, 2);
  auto source = ComPtr<TestSource>::Adopt(new TestSource(format, 512));
  auto sink = ComPtr<TestSink>::Adopt(new TestSink());
  Track(source.Get());
  Track(sink.Get());
  ASSERT_EQ(source->Output()->Connect(FindPin(encoderFilter.Get(), u"Input").Get(), &MediaType::Audio(format).Get()), S_OK);
  ASSERT_EQ(FindPin(encoderFilter.Get(), u"Output")->Connect(FindPin(decoderFilter.Get(), u"Input").Get(), nullptr), S_OK);
  ASSERT_EQ(FindPin(decoderFilter.Get(), u"Output")->Connect(sink->Input(), nullptr), S_OK);

  // The chain is started from the sink upstream to the source, so every filter is running before
  // the first sample arrives. It is stopped in the opposite order, from the source down.
  for (IBaseFilter* filter : {static_cast<IBaseFilter*>(sink.Get()), decoderFilter.Get(), encoderFilter.Get(),
                              static_cast<IBaseFilter*>(source.Get())}) {
    ASSERT_EQ(filter->Pause(), S_OK);
    ASSERT_EQ(filter->Run(0), S_OK);
  }
  std::vector<float> input(2 * 512);
  // There are 1024 values, one per channel for 512 frames, spread over [−0.5, 0.499]. For example,
  // i = 1 gives 7919 % 1000 = 919, so 0.919 − 0.5 = 0.419.
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<float>((i * 7919 % 1000) / 1000.0 - 0.5);
  ASSERT_EQ(source->Push(input, 0, true), S_OK);
  ASSERT_EQ(source->EndStream(), S_OK);
  for (IBaseFilter* filter : {static_cast<IBaseFilter*>(source.Get()), encoderFilter.Get(), decoderFilter.Get(),
                              static_cast<IBaseFilter*>(sink.Get())}) {
    ASSERT_EQ(filter->Stop(), S_OK);
  }
  ASSERT_EQ(sink->samples.size(), input.size());
  for (std::size_t i = 0; i < input.size(); ++i) EXPECT_NEAR(sink->samples[i], input[i], 1e-6) << i;
  // Exactly one end of stream must reach the sink, so the decoder passes the source's mark on
  // once.
  EXPECT_EQ(sink->endsOfStream, 1);
}

// Only the output stays connected to the sink. The sink is paused first so that it can take what
// the filter sends when it pauses.
TEST_F(MidSideLibraries, PausingWithTheInputUnconnectedEndsTheStream) {
  ComPtr<IBaseFilter> filter = Create(encoder, kEncoder);
  HRESULT input = S_OK, output = S_OK;
  Chain chain = Connect(filter.Get(), FloatWaveFormat(44100, 2), &input, &output, filters);
  ASSERT_EQ(output, S_OK);
  ComPtr<IPin> in = FindPin(filter.Get(), u"Input");
  // The input connection is broken on both sides, the filter's pin and the source's pin.
  ASSERT_EQ(in->Disconnect(), S_OK);
  chain.source->Output()->Disconnect();
  ASSERT_EQ(chain.sink->Pause(), S_OK);
  EXPECT_EQ(filter->Pause(), S_OK);
  EXPECT_EQ(chain.sink->endsOfStream, 1);
  EXPECT_EQ(chain.sink->buffers, 0);
  filter->Stop();
}

// One BeginFlush/EndFlush pair must arrive at the sink as one flush, and one NewSegment as one
// segment.
TEST_F(MidSideLibraries, FlushAndSegmentsPassDownstream) {
  ComPtr<IBaseFilter> filter = Create(decoder, kDecoder);
  HRESULT input = S_OK, output = S_OK;
  Chain chain = Connect(filter.Get(), FloatWaveFormat(44100, 2), &input, &output, filters);
  ComPtr<IPin> in = FindPin(filter.Get(), u"Input");
  EXPECT_EQ(in->BeginFlush(), S_OK);
  EXPECT_EQ(in->EndFlush(), S_OK);
  EXPECT_EQ(in->NewSegment(0, 10'000'000, 1.0), S_OK);
  EXPECT_EQ(chain.sink->flushes, 1);
  EXPECT_EQ(chain.sink->segments, 1);
}

namespace {
// A host's edit sink that writes down what reaches it.
class RecordingEditSink final : public IParamEditNotify {
 public:
  // Answers only IUnknown and IParamEditNotify.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown && iid != IID_IParamEditNotify) return E_NOINTERFACE;
    *object = static_cast<IParamEditNotify*>(this);
    AddRef();
    return S_OK;
  }
  // Reference calls only count and never delete, because the sink lives on the test's stack. refs
  // starts at 1 for the test's own hold, so a return to 1 shows the plug-in released every
  // reference it took.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE BeginEdit(const DWORD* indices, DWORD count) override {
    return Note("begin", indices, count);
  }
  // Appends the first value through std::to_string, which prints six decimals, so 0.0f becomes
  // "0.000000". Only values[0] is read.
  HRESULT STDMETHODCALLTYPE ValuesChanged(const DWORD* indices, DWORD count, const float* values) override {
    Note("values", indices, count);
    calls.back() += "=" + std::to_string(values[0]);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EndEdit(const DWORD* indices, DWORD count) override { return Note("end", indices, count); }

  std::vector<std::string> calls;
  ULONG refs = 1;

 private:
  // Records the first index, or 999 when the count is 0, so an empty edit stays visible in calls.
  HRESULT Note(const char* what, const DWORD* indices, DWORD count) {
    calls.push_back(std::string(what) + " " + std::to_string(count ? indices[0] : 999));
    return S_OK;
  }
};
}  // namespace

// Edits sent through the filter must reach the host's sink in begin, values, end order. The edited
// value must also land in the parameter itself.
TEST_F(MidSideLibraries, EditNotificationsReachTheHostInOrder) {
  ComPtr<IBaseFilter> filter = Create(encoder, kEncoder);
  ComPtr<IParamEditNotifyHost> host;
  ASSERT_EQ(filter->QueryInterface(IID_IParamEditNotifyHost, host.PutVoid()), S_OK);
  ComPtr<IParamEditNotify> edits;
  ASSERT_EQ(filter->QueryInterface(IID_IParamEditNotify, edits.PutVoid()), S_OK);
  RecordingEditSink sink;
  ASSERT_EQ(host->SetEditNotify(&sink), S_OK);

  const DWORD enabled = 0;
  const float off = 0.0f;
  EXPECT_EQ(edits->BeginEdit(&enabled, 1), S_OK);
  EXPECT_EQ(edits->ValuesChanged(&enabled, 1, &off), S_OK);
  EXPECT_EQ(edits->EndEdit(&enabled, 1), S_OK);
  const DWORD beyond = 2;
  // Index 2 lies beyond the encoder's parameters. It is refused and nothing is recorded, as the
  // expected calls show.
  EXPECT_EQ(edits->ValuesChanged(&beyond, 1, &off), E_INVALIDARG);
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"begin 0", "values 0=0.000000", "end 0"}));

  ComPtr<IMediaParams> params;
  filter->QueryInterface(IID_IMediaParams, params.PutVoid());
  float value = 1;
  // value starts at 1, so reading 0 proves the ValuesChanged above set parameter 0.
  params->GetParam(0, &value);
  EXPECT_EQ(value, 0.0f);
  EXPECT_EQ(host->SetEditNotify(nullptr), S_OK);
  EXPECT_EQ(sink.refs, 1u);  // the plug-in let go of the host's sink
}

// Checks the key layout that registration writes and what unregistration removes, including keys a
// host added and the shared list key.
TEST_F(MidSideLibraries, RegisterAndUnregister) {
  // RegistryError() explains a failure in the message.
  ASSERT_EQ(encoder.RegisterServer(), S_OK) << RegistryError();
  const std::string filterKey = "CLSID\\{720ACFBB-A83B-42EF-B218-5F7F44BB8164}";
  EXPECT_EQ(Value(filterKey, ""), "Vantrel L+R 2 M+S");
  // canonical resolves links and relative parts, so the comparison matches the absolute path the
  // library writes.
  EXPECT_EQ(Value(filterKey + "\\InprocServer32", ""), std::filesystem::canonical(encoder.Path()).string());
  EXPECT_EQ(Value(filterKey + "\\InprocServer32", "ThreadingModel"), "Both");
  EXPECT_EQ(Value("CLSID\\{80AEEC7A-AFF6-42FF-8B38-FEA2150B129A}", ""), "Vantrel L+R 2 M+S Properties");
  const std::string listKey = "CakewalkPlugIns\\{720ACFBB-A83B-42EF-B218-5F7F44BB8164}";
  EXPECT_EQ(Value(listKey, "Description"), "Vantrel L+R 2 M+S");
  EXPECT_EQ(Value(listKey, "HelpFilePath"), "");
  EXPECT_EQ(Value(listKey, "HelpFileTopic"), "");
  // The page class is registered under CLSID but is never listed as a host plug-in.
  EXPECT_EQ(Value("CakewalkPlugIns\\{80AEEC7A-AFF6-42FF-8B38-FEA2150B129A}", "Description"), "<no key>");
  const std::string mapperKey = "CLSID\\{083863F1-70DE-11D0-BD40-00A0C911CE86}\\Instance\\{720ACFBB-A83B-42EF-B218-5F7F44BB8164}";
  EXPECT_EQ(Value(mapperKey, "FriendlyName"), "Vantrel L+R 2 M+S");
  // Merit is written as text in hexadecimal form.
  EXPECT_EQ(Value(mapperKey, "Merit"), "0x00200000");
  EXPECT_EQ(Value(mapperKey + "\\Pins\\Input", "ConnectsToPin"), "Output");

  // A host added a key of its own below the plug-in's entry: it goes too.
  HKEY added = nullptr;
  // A two-level key the library never wrote. Unregistration must remove it along with the
  // plug-in's entry.
  ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, (listKey + "\\HostSettings\\Deeper").c_str(), &added), ERROR_SUCCESS);
  RegCloseKey(added);
  ASSERT_EQ(encoder.UnregisterServer(), S_OK);
  EXPECT_EQ(Value(listKey, "Description"), "<no key>");
  EXPECT_EQ(Value(filterKey, ""), "<no key>");
  EXPECT_EQ(Value(mapperKey, "FriendlyName"), "<no key>");
  // The host's list went with its last entry, as registration had created it.
  EXPECT_EQ(Value("CakewalkPlugIns", ""), "<no key>");
  // Nothing left to remove: still success.
  EXPECT_EQ(encoder.UnregisterServer(), S_OK);

  // Beside another library's entry, or holding a value of a host's own, the list stays.
  ASSERT_EQ(encoder.RegisterServer(), S_OK);
  ASSERT_EQ(decoder.RegisterServer(), S_OK);
  ASSERT_EQ(encoder.UnregisterServer(), S_OK);
  // The list key survives because the decoder's entry is still in it, and it carries no default
  // value of its own.
  EXPECT_EQ(Value("CakewalkPlugIns", ""), "<no value>");
  HKEY list = nullptr;
  ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "CakewalkPlugIns", &list), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValue(list, "", "a host's note"), ERROR_SUCCESS);
  RegCloseKey(list);
  ASSERT_EQ(decoder.UnregisterServer(), S_OK);
  // A default value set by the host keeps the list even after its last entry is removed.
  EXPECT_EQ(Value("CakewalkPlugIns", ""), "a host's note");
}

TEST_F(MidSideLibraries, MalformedRegistryIsReportedAndKept) {
  const std::string malformed = "Windows Registry Editor Version 5.00\n\nthis is not a section\n";
  // The temporary stream flushes and closes at the end of the statement, so ReadFile sees the
  // whole text.
  std::ofstream(registryFile) << malformed;
  ASSERT_EQ(ReadFile(registryFile), malformed);
  EXPECT_EQ(encoder.RegisterServer(), HRESULT_FROM_WIN32(ERROR_BADDB));
  // The library's message stays in the library; a host reading the file finds the fault.
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "CLSID", &key), ERROR_BADDB);
  EXPECT_NE(RegistryError().find("classes.reg:3"), std::string::npos) << RegistryError();
  EXPECT_EQ(ReadFile(registryFile), malformed);
}

// Two processes register different libraries into the same registry file at once, five rounds
// each. Afterwards, entries from both must all be present.
TEST_F(MidSideLibraries, TwoProcessesRegisteringAtOnceLoseNothing) {
  int ready[2];
  // The pipe serves as a start gate. Each child blocks on a one-byte read until the parent writes.
  ASSERT_EQ(pipe(ready), 0);
  pid_t children[2];
  for (int k = 0; k < 2; ++k) {
    children[k] = fork();
    // Each child inherits the registry variable and loads its own module. Exit code 3 means the
    // gate failed, 1 means registration failed and 0 means success. _exit skips the test
    // framework's and static teardown in the child.
    if (children[k] == 0) {
      char go = 0;
      close(ready[1]);
      if (read(ready[0], &go, 1) != 1) _exit(3);
      PluginModule library(PluginPath(k == 0 ? "VtEncoder" : "VtDecoder"));
      for (int round = 0; round < 5; ++round) {
        if (FAILED(library.RegisterServer())) _exit(1);
      }
      _exit(0);
    }
  }
  close(ready[0]);
  // Both bytes are written only once both children exist. Each child consumes one byte, so both
  // start together.
  ASSERT_EQ(write(ready[1], "gg", 2), 2);
  close(ready[1]);
  for (const pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    // A child that crashed, or left with a nonzero code, fails here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Both libraries' host entries and both page classes must survive the concurrent rounds.
  EXPECT_EQ(Value("CakewalkPlugIns\\{720ACFBB-A83B-42EF-B218-5F7F44BB8164}", "Description"), "Vantrel L+R 2 M+S");
  EXPECT_EQ(Value("CakewalkPlugIns\\{D6EFB257-A157-4574-B312-75A3FCB43B2A}", "Description"), "Vantrel M+S 2 L+R");
  EXPECT_EQ(Value("CLSID\\{C8BAF904-1BEC-4D2E-A2FF-C9D9AD4C29E0}", ""), "Vantrel M+S 2 L+R Properties");
  EXPECT_EQ(Value("CLSID\\{80AEEC7A-AFF6-42FF-8B38-FEA2150B129A}", ""), "Vantrel L+R 2 M+S Properties");
}
