// `vantrel edit -i FILE`: the file played through the plug-in whose page is open, round and
// round, on an audio output, so that each move on the page is heard; and the position in
// the file that is playing, which the edit recorder stamps its edits with.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/audio_output.h"
#include "hosting/loaded_plugin.h"
#include "hosting/plugin_chain.h"

class EditPlayback {
 public:
  // Reads `input` whole, connects `plugin` between the host's source and sink and starts
  // playing on `device` (AudioOutput's names). Throws HostError naming what failed.
  EditPlayback(LoadedPlugin& plugin, const std::string& input, const std::string& device);
  // Stops playing and disconnects the plug-in.
  ~EditPlayback();
  EditPlayback(const EditPlayback&) = delete;
  EditPlayback& operator=(const EditPlayback&) = delete;

  // Any thread: the position in the file of the audio last handed to the output, in
  // 100-ns units.
  std::int64_t Position() const;
  // Why playing stopped before the window closed, or empty.
  const std::string& Error() const { return error_; }

 private:
  void Stream();

  std::vector<float> samples_;  // the whole file, interleaved
  std::int64_t fileFrames_ = 0;
  std::uint32_t rate_ = 0;
  std::uint16_t channels_ = 0;
  PluginChain chain_;
  ComPtr<HostTiming> timing_;
  InstrumentLinks links_;
  std::unique_ptr<AudioOutput> output_;
  std::atomic<std::int64_t> played_{0};  // frames handed to the output
  std::atomic<bool> stopping_{false};
  std::string error_;  // written by the streaming thread, read after it ends
  std::thread streaming_;
};
