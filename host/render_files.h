// The files of one render: the input (a file or standard input, with a header or laid out
// by --rate, --channels and --input-bits) followed by its tail of silence, and the output in
// the format decided for it, with the levels of everything written to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/audio_file.h"
#include "host/level_report.h"
#include "host/output_format.h"
#include "host/render.h"

// --tail auto stops at this length when the output has not yet gone quiet.
inline constexpr double kAutoTailCapSeconds = 60.0;
// The highest sample rate rendered: a header beyond it is damaged or absurd, and plug-ins
// size their memory by the rate.
inline constexpr std::uint32_t kHighestSampleRate = 768000;

class RenderFiles {
 public:
  // Opens the input and decides the output's format; throws HostError (exit 2) for bad
  // usage or input, among them an output that names the input file itself.
  explicit RenderFiles(const RenderOptions& options);

  const AudioFormatInfo& Input() const { return reader_.Info(); }

  // Opens the output for what the plug-ins deliver; throws HostError (exit 2).
  void OpenOutput(std::uint32_t sampleRate, std::uint16_t channels);

  // streaming thread: up to `frames` frames of the input, then of digital silence (the
  // tail; never flagged silent, so every tail rings out). 0 at the end, -1 on a read error.
  std::int64_t Read(float* interleaved, std::int64_t frames);
  const std::string& ReadError() const { return reader_.LastError(); }
  // streaming thread: what the last plug-in delivered.
  bool Write(const float* interleaved, std::int64_t frames, std::string* error);

  // Completes the output; throws HostError (exit 1).
  void Commit();
  // Lines for the user once the render is done: an input shorter than its header said,
  // samples beyond full scale, a tail cut at its cap.
  std::vector<std::string> Notices() const;

 private:
  std::string input_;
  std::string output_;
  AudioFileReader reader_;
  OutputFormat format_;
  AudioFileWriter writer_;
  OutputLevels levels_{1};
  bool autoTail_ = false;
  std::int64_t tailFrames_ = 0;  // the fixed tail's length, or the automatic one's cap
  std::int64_t tailFed_ = 0;
  bool inputEnded_ = false;
  std::int64_t inputRead_ = 0;  // frames of the input itself
  bool capped_ = false;
};
