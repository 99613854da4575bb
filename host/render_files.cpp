/*
 * Handles the reading and writing for one render. The constructor opens the input (laid out by the
 * options when it has no header), refuses an output that is the input file, caps the sample rate,
 * decides the output format and parses the tail. OpenOutput follows once the chain's output shape
 * is known. On the streaming thread, Read supplies the input and then silence, and Write measures
 * levels before writing. Notices reports afterwards from the counters both leave behind.
 */
#include "host/render_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "hosting/host_error.h"
#include "hosting/same_text.h"

namespace {

// "auto", or seconds of tail from 0 to a day, parsed as the C locale writes them.
void ParseTail(const std::string& text, std::uint32_t sampleRate, bool* automatic, std::int64_t* frames) {
  // For auto, frames holds the cap: 60 s at 48000 Hz is 2880000 frames.
  if (SameText(text, "auto")) {
    *automatic = true;
    *frames = std::llround(kAutoTailCapSeconds * sampleRate);
    return;
  }
  double seconds = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, seconds);
  // The negated range test also refuses NaN; "1.5" at 44100 Hz gives 66150 frames.
  if (text.empty() || error != std::errc() || stop != end || !(seconds >= 0 && seconds <= 86400)) {
    throw HostError(kExitBadInput, "--tail " + text + ": give seconds from 0 to 86400, or auto");
  }
  *frames = std::llround(seconds * sampleRate);
}

// The highest rate a headerless input may give (Hz), as for a plug-in's host.
constexpr std::uint32_t kMaxRawRate = 768000;

// Headerless input is described by --rate, --channels and --input-bits (16 unless given).
RawLayout RawInputLayout(const RenderOptions& options) {
  // Any of the three options, or a .raw extension, makes the input headerless; otherwise an empty
  // layout goes to the reader.
  const bool described = options.inputRate || options.inputChannels || !options.inputBits.empty();
  const bool rawName = SameText(std::filesystem::path(options.input).extension().string(), ".raw");
  if (!described && !rawName) return {};
  // A value given is judged on its own before anything is said to be missing.
  if (options.inputRate && (*options.inputRate < 1 || *options.inputRate > kMaxRawRate)) {
    throw HostError(kExitBadInput, "--rate " + std::to_string(*options.inputRate) + ": give a sample rate from 1 to " +
                                       std::to_string(kMaxRawRate) + " Hz");
  }
  if (options.inputChannels && *options.inputChannels == 0) {
    throw HostError(kExitBadInput, "--channels 0: give at least one channel");
  }
  if (!options.inputRate || !options.inputChannels) {
    throw HostError(kExitBadInput, FileDisplayName(options.input, false) +
                                       ": headerless input needs --rate and --channels (and --input-bits unless 16)");
  }
  const std::optional<SampleDepth> depth = ParseBits(options.inputBits.empty() ? "16" : options.inputBits);
  if (!depth) throw HostError(kExitBadInput, "--input-bits " + options.inputBits + ": choose 16, 24, 32 or float");
  return {*options.inputRate, *options.inputChannels, RawFormatOf(*depth)};
}

// Writing over the input would replace it with its own render, or read what is being written.
void RefuseOutputOverInput(const std::string& input, const std::string& output) {
  if (input == "-" || output == "-") return;
  struct stat in {};
  struct stat out {};
  // Device and inode identify the file itself, so another spelling of the path or a hard link is
  // caught. An output that does not exist yet fails stat and passes.
  if (::stat(input.c_str(), &in) == 0 && ::stat(output.c_str(), &out) == 0 && in.st_dev == out.st_dev &&
      in.st_ino == out.st_ino) {
    throw HostError(kExitBadInput, output + ": this is the input file; write the output under another name");
  }
}

}  // namespace

RenderFiles::RenderFiles(const RenderOptions& options) : input_(options.input), output_(options.output) {
  std::string error;
  // The input is opened first, so the rate, channels and format below come from it, and an
  // unreadable input is reported before the overlap check.
  if (!reader_.Open(options.input, RawInputLayout(options), &error)) throw HostError(kExitBadInput, error);
  RefuseOutputOverInput(options.input, options.output);
  const AudioFormatInfo& info = reader_.Info();
  if (info.sampleRate > kHighestSampleRate) {
    throw HostError(kExitBadInput, FileDisplayName(options.input, false) + ": a sample rate of " +
                                       std::to_string(info.sampleRate) + " Hz is beyond the " +
                                       std::to_string(kHighestSampleRate) + " Hz vantrel renders");
  }
  if (!DecideOutputFormat(options.output, info.format, options.outputFormat, info.sampleRate, info.channels, &format_,
                          &error)) {
    throw HostError(kExitBadInput, error);
  }
  // The tail is counted in frames at the input's rate.
  if (!options.tail.empty()) ParseTail(options.tail, info.sampleRate, &autoTail_, &tailFrames_);
}

void RenderFiles::OpenOutput(std::uint32_t sampleRate, std::uint16_t channels) {
  std::string error;
  // Levels are sized to the output's channels, which may differ from the input's.
  levels_ = OutputLevels(channels);
  if (!writer_.Open(output_, sampleRate, channels, format_, &error)) {
    throw HostError(writer_.OpenFailedWhileWriting() ? kExitProcessing : kExitBadInput, error);
  }
}

std::int64_t RenderFiles::Read(float* interleaved, std::int64_t frames) {
  if (!inputEnded_) {
    const std::int64_t read = reader_.Read(interleaved, frames);
    if (read > 0) inputRead_ += read;
    // A negative count is the read error and goes straight back. Only 0 marks the input as ended,
    // and later calls then skip the reader.
    if (read != 0) return read;
    inputEnded_ = true;
  }
  // The automatic tail ends once the output has stayed quiet for a second.
  if (autoTail_ && levels_.QuietFrames() >= Input().sampleRate) return 0;
  // With a 66150-frame tail and 1024-frame requests, 64 full buffers give 65536 frames, then 614,
  // then 0.
  const std::int64_t silent = std::min(frames, tailFrames_ - tailFed_);
  if (silent <= 0) {
    // Running out counts as a cap only for the automatic tail; a fixed tail simply reaches the
    // length it was given.
    capped_ = autoTail_;
    return 0;
  }
  // The silence fills the input's channel count, matching the frames read before it.
  std::memset(interleaved, 0, static_cast<std::size_t>(silent) * Input().channels * sizeof(float));
  tailFed_ += silent;
  return silent;
}

bool RenderFiles::Write(const float* interleaved, std::int64_t frames, std::string* error) {
  // Every delivered frame is measured, even in a write that then fails.
  levels_.Observe(interleaved, frames);
  return writer_.Write(interleaved, frames, error);
}

void RenderFiles::Commit() {
  std::string error;
  if (!writer_.Commit(&error)) throw HostError(kExitProcessing, error);
}

std::vector<std::string> RenderFiles::Notices() const {
  std::vector<std::string> notices;
  // A header that promised more than the file holds: what was there is rendered.
  if (inputEnded_ && Input().promisedFrames > inputRead_) {
    notices.push_back(FileDisplayName(input_, false) + ": the header promises " + std::to_string(Input().promisedFrames) +
                      " frames but the file holds " + std::to_string(inputRead_) + "; rendered what is there");
  }
  const std::string name = FileDisplayName(output_, true);
  if (std::string overs = OversReport(levels_, name, format_.description, format_.keepsOvers); !overs.empty()) {
    notices.push_back(overs);
  }
  // Float outputs keep what is not a number, as they keep overs; the others write 0.
  if (std::string nonFinite = NonFiniteReport(levels_, name, format_.keepsOvers); !nonFinite.empty()) {
    notices.push_back(nonFinite);
  }
  if (capped_) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "the tail was cut at %g s, before the output had stayed below %g dBFS for a second "
                  "(--tail SECONDS renders longer)",
                  kAutoTailCapSeconds, kQuietDbfs);
    notices.push_back(name + ": " + line);
  }
  return notices;
}
