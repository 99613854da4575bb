// Notes and the host's tempo from a live host nobody here wrote: jalv runs the plug-in on a
// JACK server with the dummy backend, and two JACK clients of this test play the host's
// part around it. One feeds jalv the material and the notes through a JACK MIDI port, and,
// as the transport's timebase master, the tempo (jalv passes it on as time:Position); the
// other records what jalv puts out. From the cycle the material starts in, the recording is
// what `vantrel render --midi --tempo` gives for the same material, notes and tempo.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/transport.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/lv2/jack_server.h"
#include "tests/support/midi_bytes.h"
#include "tests/support/vantrel_session.h"

namespace {
constexpr std::uint32_t kRate = 48000;
constexpr std::uint32_t kPeriod = 256;
constexpr std::int64_t kFrames = 72000;  // 1.5 s of material
constexpr int kRollingCycles = 32;       // of the transport before the material starts

struct Note {
  std::int32_t tick;  // 960 per beat
  std::uint8_t key;
  std::uint8_t velocity;
  std::int32_t duration;  // ticks; -1 for a note never released
};

struct JalvNotesCase {
  std::string name;
  std::string library;
  double tempo;  // BPM, from the transport's timebase master and as --tempo
  std::vector<Note> notes;
  std::map<std::string, std::string> controls;  // jalv -c and --set alike
};

void PrintTo(const JalvNotesCase& c, std::ostream* out) { *out << c.name; }

std::int64_t FrameOf(std::int64_t tick, double tempo) {
  return static_cast<std::int64_t>(std::nearbyint(static_cast<double>(tick) * 60.0 / (tempo * 960) * kRate));
}

std::vector<JalvNotesCase> Cases() {
  // Ticks that fall on whole frames at both tempos, note-offs never on a cycle's first frame.
  const std::vector<Note> released = {{99, 60, 100, 402}, {600, 64, 90, 300}, {1200, 67, 110, 141}, {1500, 60, 127, 300}};
  // The resonator shapes a buffer by where in it a note ends, and a live host's note-off
  // splits the run there while a file's note ends inside vantrel's buffer: its notes stay
  // open, as a held chord does.
  const std::vector<Note> held = {{99, 60, 100, -1}, {600, 64, 90, -1}, {1200, 67, 110, -1}};
  return {
      {"GapperAt90Bpm", "VtChopper", 90.0, released, {{"DefaultGain", "0"}}},
      {"ResonatorAt120Bpm", "VtRinger", 120.0, held, {}},
      {"TapeDelayAt90Bpm", "VtEcho", 90.0, {}, {}},
  };
}

std::vector<float> Material(std::int64_t frames) {
  std::vector<float> samples(static_cast<std::size_t>(frames * 2));
  std::uint32_t state = 2024u;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    const double noise = static_cast<double>(state >> 8) / 16777216.0 - 0.5;
    samples[i] = static_cast<float>(0.4 * std::sin(0.013 * static_cast<double>(i / 2)) + 0.15 * noise);
  }
  return samples;
}

// Where the gapper's gate is shut, a run split at a note-off writes the input times 0 (-0
// for a negative input) and an unsplit one writes +0: the sign of a zero is the only freedom.
std::vector<float> WithoutZeroSigns(std::vector<float> samples) {
  for (float& sample : samples) {
    if (sample == 0.0f) sample = 0.0f;
  }
  return samples;
}

// A MIDI message at a frame of the material.
struct TimedMessage {
  std::int64_t frame;
  std::int64_t tick;
  midi_bytes::Bytes bytes;
};

std::vector<TimedMessage> Messages(const JalvNotesCase& c) {
  std::multimap<std::int64_t, midi_bytes::Bytes> byTick;
  for (const Note& note : c.notes) {
    byTick.emplace(note.tick, midi_bytes::Bytes{0x90, note.key, note.velocity});
    if (note.duration >= 0) byTick.emplace(note.tick + note.duration, midi_bytes::Bytes{0x80, note.key, 64});
  }
  std::vector<TimedMessage> messages;
  for (const auto& [tick, bytes] : byTick) messages.push_back({FrameOf(tick, c.tempo), tick, bytes});
  return messages;
}

// The two clients around jalv. Their process callbacks run on JACK's thread; the test's
// thread only arms the feed and waits for the recording to fill.
class HostAroundJalv {
 public:
  HostAroundJalv(const std::vector<float>& material, const std::vector<TimedMessage>& messages, double tempo)
      : material_(material), messages_(messages), tempo_(tempo), recorded_(material.size(), 0.0f) {
    feeder_ = jack_client_open("vt-feeder", JackNoStartServer, nullptr);
    recorder_ = jack_client_open("vt-recorder", JackNoStartServer, nullptr);
    if (!feeder_ || !recorder_) return;
    for (int c = 0; c < 2; ++c) {
      const std::string side = c == 0 ? "l" : "r";
      feeds_[c] = jack_port_register(feeder_, ("out_" + side).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
      takes_[c] = jack_port_register(recorder_, ("in_" + side).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    }
    midi_ = jack_port_register(feeder_, "midi", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(feeder_, &HostAroundJalv::Feed, this);
    jack_set_process_callback(recorder_, &HostAroundJalv::Record, this);
    jack_set_timebase_callback(feeder_, 0, &HostAroundJalv::Timebase, this);
    ready_ = jack_activate(feeder_) == 0 && jack_activate(recorder_) == 0;
  }
  ~HostAroundJalv() {
    if (feeder_) jack_client_close(feeder_);
    if (recorder_) jack_client_close(recorder_);
  }
  HostAroundJalv(const HostAroundJalv&) = delete;
  HostAroundJalv& operator=(const HostAroundJalv&) = delete;

  bool Ready() const { return ready_; }

  // Connects to jalv's client `jalv` (ports by symbol), once its ports are there (at most
  // 30 s); with
  // `notes`, the MIDI port to the plug-in's events.
  bool Connect(const std::string& jalv, bool notes) {
    // JACK connects only the ports of an active client, and jalv registers its ports before
    // it activates: each connection is retried until jalv is there (at most 30 s).
    std::vector<std::pair<std::string, std::string>> links;
    for (int c = 0; c < 2; ++c) {
      const std::string side = c == 0 ? "l" : "r";
      links.push_back({jack_port_name(feeds_[c]), jalv + ":in_" + side});
      links.push_back({jalv + ":out_" + side, jack_port_name(takes_[c])});
    }
    if (notes) links.push_back({jack_port_name(midi_), jalv + ":events"});
    bool connected = true;
    for (const auto& [from, to] : links) {
      jack_client_t* client = from.starts_with(jalv) ? recorder_ : feeder_;
      int status = -1;
      for (int tries = 0; tries < 300 && (status = jack_connect(client, from.c_str(), to.c_str())) != 0 && status != EEXIST;
           ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      connected &= status == 0 || status == EEXIST;
    }
    // jalv registers its ports before it instantiates the plug-in and joins the graph; one
    // that joins after the material has started hears the tempo too late. No call of JACK's
    // tells when another client is active, so it is given time (a loaded machine took over
    // the 32 rolling cycles).
    std::this_thread::sleep_for(std::chrono::seconds(2));
    return connected;
  }

  // The transport rolls (jalv tells the plug-in the tempo), and the material starts
  // kRollingCycles later. Returns once it has all been recorded (at most 30 s).
  bool Play() {
    armed_.store(true);
    jack_transport_start(feeder_);
    for (int tries = 0; tries < 300 && !done_.load(); ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return done_.load();
  }
  const std::vector<float>& Recorded() const { return recorded_; }

 private:
  // JACK's thread: zeros until armed, then the material and its messages from the next cycle.
  static int Feed(jack_nframes_t frames, void* self) {
    auto& host = *static_cast<HostAroundJalv*>(self);
    const std::int64_t now = jack_last_frame_time(host.feeder_);
    std::int64_t start = host.start_.load();
    // The material starts once the transport has rolled for a while: jalv has told the
    // plug-in the tempo at the first rolling cycle, however loaded the machine is.
    if (start < 0 && host.armed_.load() && jack_transport_query(host.feeder_, nullptr) == JackTransportRolling &&
        ++host.rollingCycles_ == kRollingCycles) {
      start = now;
      host.start_.store(start);
    }
    float* out[2] = {static_cast<float*>(jack_port_get_buffer(host.feeds_[0], frames)),
                     static_cast<float*>(jack_port_get_buffer(host.feeds_[1], frames))};
    void* midi = jack_port_get_buffer(host.midi_, frames);
    jack_midi_clear_buffer(midi);
    const auto length = static_cast<std::int64_t>(host.material_.size() / 2);
    for (jack_nframes_t i = 0; i < frames; ++i) {
      const std::int64_t at = start < 0 ? -1 : now + i - start;
      for (int c = 0; c < 2; ++c) out[c][i] = at >= 0 && at < length ? host.material_[2 * at + c] : 0.0f;
    }
    if (start >= 0) {
      for (const TimedMessage& message : host.messages_) {
        const std::int64_t offset = message.frame - (now - start);
        if (offset < 0 || offset >= frames) continue;
        jack_midi_event_write(midi, static_cast<jack_nframes_t>(offset), message.bytes.data(), message.bytes.size());
      }
    }
    return 0;
  }

  // JACK's thread: keeps what jalv put out from the material's first frame on.
  static int Record(jack_nframes_t frames, void* self) {
    auto& host = *static_cast<HostAroundJalv*>(self);
    const std::int64_t start = host.start_.load();
    if (start < 0 || host.done_.load()) return 0;
    const std::int64_t now = jack_last_frame_time(host.recorder_);
    const auto* in0 = static_cast<const float*>(jack_port_get_buffer(host.takes_[0], frames));
    const auto* in1 = static_cast<const float*>(jack_port_get_buffer(host.takes_[1], frames));
    const auto length = static_cast<std::int64_t>(host.recorded_.size() / 2);
    for (jack_nframes_t i = 0; i < frames; ++i) {
      const std::int64_t at = now + i - start;
      if (at < 0 || at >= length) continue;
      host.recorded_[2 * at] = in0[i];
      host.recorded_[2 * at + 1] = in1[i];
      if (at == length - 1) host.done_.store(true);
    }
    return 0;
  }

  // JACK's thread: bars of four beats at the case's tempo, counted from the transport's frame.
  static void Timebase(jack_transport_state_t, jack_nframes_t, jack_position_t* position, int, void* self) {
    auto& host = *static_cast<HostAroundJalv*>(self);
    const double beats = static_cast<double>(position->frame) * host.tempo_ / 60.0 / position->frame_rate;
    position->valid = JackPositionBBT;
    position->beats_per_bar = 4;
    position->beat_type = 4;
    position->ticks_per_beat = 1920;
    position->beats_per_minute = host.tempo_;
    position->bar = static_cast<std::int32_t>(beats / 4) + 1;
    position->beat = static_cast<std::int32_t>(std::fmod(beats, 4.0)) + 1;
    position->tick = static_cast<std::int32_t>((beats - std::floor(beats)) * 1920);
    position->bar_start_tick = 0;
  }

  const std::vector<float>& material_;
  const std::vector<TimedMessage>& messages_;
  const double tempo_;
  std::vector<float> recorded_;
  jack_client_t* feeder_ = nullptr;
  jack_client_t* recorder_ = nullptr;
  jack_port_t* feeds_[2] = {nullptr, nullptr};
  jack_port_t* takes_[2] = {nullptr, nullptr};
  jack_port_t* midi_ = nullptr;
  bool ready_ = false;
  int rollingCycles_ = 0;  // JACK's thread only
  std::atomic<bool> armed_{false};
  std::atomic<bool> done_{false};
  std::atomic<std::int64_t> start_{-1};
};

class JalvNotes : public VantrelSession, public ::testing::WithParamInterface<JalvNotesCase> {
 protected:
  static void SetUpTestSuite() {
    folder_ = ::testing::TempDir() + "vt-jalv-notes-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder_);
    server_ = std::make_unique<DummyJackServer>(folder_, kRate, kPeriod);
  }
  static void TearDownTestSuite() {
    server_.reset();
    std::filesystem::remove_all(folder_);
  }

  static inline std::string folder_;
  static inline std::unique_ptr<DummyJackServer> server_;
};

TEST_P(JalvNotes, GiveTheSamplesOfVantrelRender) {
  ASSERT_TRUE(server_->Running()) << server_->Log();
  const JalvNotesCase& c = GetParam();
  const std::vector<float> material = Material(kFrames);
  const std::vector<TimedMessage> messages = Messages(c);

  // jalv runs the plug-in until its standard input closes.
  // A name of its own per case: the last case's client may still be leaving the server.
  const std::string client = "vt" + c.name + std::to_string(::getpid());
  std::string command = "LV2_PATH=" VT_LV2_BUNDLE "/.. timeout 60 jalv -x -n " + client;
  for (const auto& [symbol, value] : c.controls) command += " -c " + symbol + "=" + value;
  command += " https://vantrel.example/plugins/" + c.library + " > '" + Path("jalv.log") + "' 2>&1";
  FILE* jalv = ::popen(command.c_str(), "w");
  ASSERT_TRUE(jalv);
  std::vector<float> recorded;
  {
    HostAroundJalv host(material, messages, c.tempo);
    ASSERT_TRUE(host.Ready());
    const bool connected = host.Connect(client, !c.notes.empty());
    const bool played = connected && host.Play();
    recorded = host.Recorded();
    EXPECT_TRUE(connected) << ReadBytes(Path("jalv.log"));
    EXPECT_TRUE(played) << ReadBytes(Path("jalv.log"));
  }
  ::pclose(jalv);

  // The same through vantrel: the notes in a Standard MIDI File at 960 ticks a beat.
  ASSERT_NO_FATAL_FAILURE(WriteAudio("in.wav", material, kRate, 2));
  std::vector<midi_bytes::Event> track;
  std::int64_t last = 0;
  for (const TimedMessage& message : messages) {
    track.push_back({static_cast<std::uint32_t>(message.tick - last), message.bytes});
    last = message.tick;
  }
  const midi_bytes::Bytes smf = midi_bytes::Smf(0, 960, {midi_bytes::Track(track)});
  std::ofstream(Path("notes.mid"), std::ios::binary).write(reinterpret_cast<const char*>(smf.data()), smf.size());
  char tempo[32];
  std::snprintf(tempo, sizeof tempo, "%g", c.tempo);
  std::vector<std::string> args = {c.library, "-i",    "in.wav", "-o",   "out.wav", "--block", std::to_string(kPeriod),
                                   "--midi",  "notes.mid", "--tempo", tempo};
  for (const auto& [symbol, value] : c.controls) args.insert(args.end(), {"--set", symbol + "=" + value});
  const Audio hosted = Render(args);
  ASSERT_EQ(hosted.samples.size(), recorded.size());
  EXPECT_TRUE(SameBits(WithoutZeroSigns(recorded), WithoutZeroSigns(hosted.samples))) << ReadBytes(Path("jalv.log"));
  EXPECT_FALSE(SameBits(recorded, material));
  // The tempo came from the host: at vantrel's own default the samples differ.
  if (c.tempo != 120.0) {
    args[std::find(args.begin(), args.end(), "--tempo") - args.begin() + 1] = "120";
    EXPECT_FALSE(SameBits(WithoutZeroSigns(recorded), WithoutZeroSigns(Render(args).samples)));
  }
}

INSTANTIATE_TEST_SUITE_P(Plugins, JalvNotes, ::testing::ValuesIn(Cases()), [](const auto& info) { return info.param.name; });
}  // namespace
