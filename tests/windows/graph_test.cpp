// The Windows build in Wine's own COM runtime and filter graph: a fresh prefix registers
// the ten libraries with regsvr32; the system's device enumerator and filter mapper find
// each (tests/windows/category_client.cpp); the graph client (graph_client.cpp) plays a
// file through each in a graph the system builds, and its samples must be vantrel's, bit
// for bit. regsvr32 /u then leaves HKEY_CLASSES_ROOT as it found it.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/midi_bytes.h"
#include "tests/support/vantrel_session.h"
#include "tests/windows/wine_session.h"

namespace fs = std::filesystem;

namespace {

struct Plugin {
  const char* library;
  std::vector<std::string> settings;  // INDEX=VALUE, as both hosts take them
  bool notes = false;                 // kNotes through the instrument input
  int tempo = 120;                    // the host's, beats per minute
  // Paused and stopped before the run; the resampler's phase carries across a stop by
  // design, so it starts from its constructed state only when run at once.
  bool pauseFirst = true;
};

// The tape delay once with its own delays (TempoSync Off) and once following the host's
// tempo (its default).
const Plugin kPlugins[] = {
    {"VtEcho", {"15=0", "2=2500", "4=40", "6=50"}},
    {"VtEcho", {"4=40"}, false, 90},
    {"VtSweep", {"1=12000", "2=60"}},
    {"VtDrive", {"3=800", "4=20"}},
    {"VtBandDrive", {"6=1600", "1=80"}},
    {"VtCrackle", {"1=400", "2=90"}},
    {"VtCrusher", {"1=8000", "2=70"}, false, 120, false},
    {"VtEncoder", {}},
    {"VtDecoder", {}},
    {"VtChopper", {"1=50"}, true},
    {"VtRinger", {"4=700", "5=-12"}, true, 100},
};

// Overlapping notes on channel 1 at 960 ticks to the beat, within the two seconds.
struct Note {
  int tick, key, velocity, length;
};
const Note kNotes[] = {{0, 60, 100, 960}, {480, 67, 80, 1440}, {1920, 64, 110, 960}, {2400, 72, 64, 480}};

// The notes as a one-track MIDI file at the same resolution, note-offs with velocity 0.
std::string NotesMidiFile() {
  std::vector<std::pair<int, midi_bytes::Bytes>> timed;
  for (const Note& note : kNotes) {
    timed.push_back({note.tick, {0x90, static_cast<std::uint8_t>(note.key), static_cast<std::uint8_t>(note.velocity)}});
    timed.push_back({note.tick + note.length, {0x80, static_cast<std::uint8_t>(note.key), 0}});
  }
  std::stable_sort(timed.begin(), timed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<midi_bytes::Event> events;
  int last = 0;
  for (const auto& [tick, message] : timed) {
    events.push_back({static_cast<std::uint32_t>(tick - last), message});
    last = tick;
  }
  const midi_bytes::Bytes file = midi_bytes::Smf(0, 960, {midi_bytes::Track(events)});
  return std::string(file.begin(), file.end());
}

class WindowsGraph : public WineSession {
 protected:
  std::string ExportClassesRoot(const std::string& name) {
    std::string log;
    EXPECT_EQ(Wine({"reg", "export", "HKEY_CLASSES_ROOT", WinePath(Path(name)), "/y"}, &log), 0) << log;
    return ReadBytes(Path(name));
  }

  // A 32-bit float WAV in the extensible form the platform writes for float.
  void WriteExtensibleFloat(const std::string& name, const std::vector<float>& samples, int channels) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = channels;
    info.format = SF_FORMAT_WAVEX | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(Path(name).c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    ASSERT_EQ(sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()) / channels),
              static_cast<sf_count_t>(samples.size()) / channels);
    sf_close(file);
  }
};

TEST_F(WindowsGraph, EveryLibraryRegistersStreamsInTheSystemsGraphAsVantrelRendersAndUnregisters) {
  ASSERT_TRUE(fs::exists(WindowsBuild() / "bin" / "graph_client.exe"))
      << "no Windows build in " << WindowsBuild() << ": make test-windows builds it";
  ASSERT_FALSE(arch_.empty()) << "graph_client.exe is neither x86_64 nor i686";
  // The device enumerator fills the category with the system's own filters when first
  // asked: asked once before the registry is taken as it was.
  const fs::path categoryClient = WindowsBuild() / "bin" / "category_client.exe";
  std::string log;
  ASSERT_EQ(Wine({categoryClient.string()}, &log), 0) << log;
  const std::string before = ExportClassesRoot("before.reg");

  for (const Plugin& plugin : kPlugins) {
    ASSERT_EQ(Wine({"regsvr32", "/s", WinePath(Library(plugin.library))}, &log), 0) << plugin.library << "\n" << log;
  }

  // Two seconds of a chord and noise, loud enough to drive every effect.
  std::vector<float> stereo(2 * 88200);
  unsigned seed = 1;
  for (std::size_t frame = 0; frame < stereo.size() / 2; ++frame) {
    seed = seed * 1664525u + 1013904223u;
    const double noise = static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
    const double t = static_cast<double>(frame) / 44100.0;
    stereo[2 * frame] = static_cast<float>(0.4 * std::sin(2 * M_PI * 220 * t) + 0.1 * noise);
    stereo[2 * frame + 1] = static_cast<float>(0.3 * std::sin(2 * M_PI * 330 * t) - 0.1 * noise);
  }
  WriteExtensibleFloat("in.wav", stereo, 2);
  WriteText("notes.mid", NotesMidiFile());

  // A graph builder finds each filter: in the system's filter category by its name, and
  // through the filter mapper by its audio pins at merit "do not use", never above it.
  ASSERT_EQ(Wine({categoryClient.string()}, &log), 0) << log;
  for (const Plugin& plugin : kPlugins) {
    const auto [clsid, name] = FilterClass(plugin.library);
    EXPECT_NE(log.find("listed " + clsid + " " + name + "\r\n"), std::string::npos) << plugin.library << "\n" << log;
    EXPECT_NE(log.find("audio " + clsid), std::string::npos) << plugin.library << "\n" << log;
    EXPECT_EQ(log.find("above " + clsid), std::string::npos) << plugin.library << "\n" << log;
  }

  for (const Plugin& plugin : kPlugins) {
    SCOPED_TRACE(std::string(plugin.library) + " at " + std::to_string(plugin.tempo) + " bpm");
    const std::string clsid = FilterClass(plugin.library).first;

    std::vector<std::string> client{(WindowsBuild() / "bin" / "graph_client.exe").string(), clsid,
                                    WinePath(Path("in.wav")), WinePath(Path("out.raw"))};
    client.insert(client.end(), plugin.settings.begin(), plugin.settings.end());
    client.push_back("--tempo=" + std::to_string(plugin.tempo));
    for (const Note& note : plugin.notes ? std::vector<Note>(std::begin(kNotes), std::end(kNotes)) : std::vector<Note>()) {
      client.push_back("--note=" + std::to_string(note.tick) + "," + std::to_string(note.key) + "," +
                       std::to_string(note.velocity) + "," + std::to_string(note.length));
    }
    if (!plugin.pauseFirst) client.push_back("--no-pause");
    ASSERT_EQ(Wine(client, &log), 0) << log;
    const std::string raw = ReadBytes(Path("out.raw"));
    std::vector<float> actual(raw.size() / sizeof(float));
    std::memcpy(actual.data(), raw.data(), actual.size() * sizeof(float));

    // vantrel at the buffer size the system's parser delivered: the gapper's ramps are
    // computed a buffer at a time.
    const std::size_t buffer = log.find("buffer ");
    ASSERT_NE(buffer, std::string::npos) << log;
    const std::string frames = std::to_string(std::stoi(log.substr(buffer + 7)));
    std::vector<std::string> render{plugin.library, "-i", "in.wav", "-o", "ref.wav", "--block", frames};
    for (const std::string& setting : plugin.settings) render.insert(render.end(), {"--set", setting});
    render.insert(render.end(), {"--tempo", std::to_string(plugin.tempo)});
    if (plugin.notes) render.insert(render.end(), {"--midi", "notes.mid"});
    const Audio expected = Render(render, "ref.wav");
    EXPECT_TRUE(SameBits(actual, expected.samples));
  }

  for (const Plugin& plugin : kPlugins) {
    const std::string dll = WinePath(Library(plugin.library));
    ASSERT_EQ(Wine({"regsvr32", "/s", "/u", dll}, &log), 0) << plugin.library << "\n" << log;
  }
  EXPECT_TRUE(ExportClassesRoot("after.reg") == before) << "regsvr32 /u left keys behind or took others";
  ASSERT_EQ(Wine({categoryClient.string()}, &log), 0) << log;
  for (const Plugin& plugin : kPlugins) {
    EXPECT_EQ(log.find(FilterClass(plugin.library).first), std::string::npos) << plugin.library << "\n" << log;
  }
}

}  // namespace
