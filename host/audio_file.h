// Audio files through libsndfile: any readable file (or standard input) in as 32-bit
// float, and output in the format decided for it, written aside and put under its name
// only when complete, so a failed or killed run leaves no truncated file behind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/dither.h"
#include "host/output_format.h"
#include "host/pending_file.h"

struct sf_private_tag;  // libsndfile's SNDFILE, kept out of this header

struct AudioFormatInfo {
  std::uint32_t sampleRate = 0;
  std::uint16_t channels = 0;
  std::int64_t frames = 0;  // -1 when unknown (a pipe)
  // What the header promised, when it promised more than the file holds; else `frames`
  // (0 for an MP3, whose length is only an estimate).
  std::int64_t promisedFrames = 0;
  int format = 0;           // libsndfile's container | encoding | byte order
};

// How headerless audio is laid out: its rate, channels and libsndfile encoding.
struct RawLayout {
  std::uint32_t sampleRate = 0;
  std::uint16_t channels = 0;
  int format = 0;
};

// What messages call a file: "standard input" or "standard output" for "-", else the path.
std::string FileDisplayName(const std::string& path, bool isOutput);

class AudioFileReader {
 public:
  AudioFileReader() = default;
  AudioFileReader(const AudioFileReader&) = delete;
  AudioFileReader& operator=(const AudioFileReader&) = delete;
  ~AudioFileReader();

  // Any file libsndfile reads, "-" for standard input. The channel count is reported as
  // found; the caller decides what it accepts. On failure `error` is one line naming the file.
  bool Open(const std::string& path, std::string* error);
  // Headerless audio laid out as `raw` says.
  bool Open(const std::string& path, const RawLayout& raw, std::string* error);
  const AudioFormatInfo& Info() const { return info_; }
  // Reads up to `frames` interleaved frames as float: the count read, 0 at the end, and
  // -1 on a read error (the reason in LastError()).
  std::int64_t Read(float* interleaved, std::int64_t frames);
  const std::string& LastError() const { return lastError_; }

 private:
  void Close();

  sf_private_tag* file_ = nullptr;
  int fd_ = -1;  // ours to close; standard input is not
  std::string path_;
  AudioFormatInfo info_;
  std::string lastError_;
  // Read ahead in large chunks: a host asks for small buffers, the file system prefers
  // large reads.
  std::vector<float> ahead_;
  std::size_t aheadFrom_ = 0;  // samples
  std::size_t aheadTo_ = 0;
  bool raw_ = false;  // the file holds little-endian 32-bit floats: read without conversion
};

class AudioFileWriter {
 public:
  AudioFileWriter() = default;
  AudioFileWriter(const AudioFileWriter&) = delete;
  AudioFileWriter& operator=(const AudioFileWriter&) = delete;
  // Discards the unfinished file unless Commit succeeded.
  ~AudioFileWriter();

  // Writes `format` to `path`, "-" for standard output (WAV through a pipe carries sizes
  // meaning "unknown", as streamed WAV does). An unwritable destination fails here.
  bool Open(const std::string& path, std::uint32_t sampleRate, std::uint16_t channels, const OutputFormat& format,
            std::string* error);
  // The format the name's extension asks for (float where the container holds it; WAV
  // without an extension).
  bool Open(const std::string& path, std::uint32_t sampleRate, std::uint16_t channels, std::string* error);
  // After a failed Open: true when the destination was there but writing to it failed (a
  // full disk), false when it could not be had at all (no such folder, not a file).
  bool OpenFailedWhileWriting() const { return openFailedWhileWriting_; }
  bool Write(const float* interleaved, std::int64_t frames, std::string* error);
  // Completes the file and puts it under the requested name.
  bool Commit(std::string* error);

 private:
  enum class Samples {
    kNativeFloats,   // little-endian 32-bit floats: written as they are
    kFloats,         // converted by libsndfile
    kClampedFloats,  // clipped to full scale first, for encodings that cannot keep overs
    kIntegers,       // rounded (and dithered) to integers here
  };

  void Abandon();
  bool Fail(const std::string& reason, std::string* error);
  // Writes what has gathered in `pending_`.
  bool Flush(std::string* error);
  bool WriteStreamingWavHeader(std::uint32_t sampleRate, std::uint16_t channels, int subtype, std::string* error);

  sf_private_tag* file_ = nullptr;
  PendingFile output_;  // unused for standard output
  bool floatWavFile_ = false;  // a float WAV libsndfile writes whole: its fmt chunk is extended
  bool toStandardOutput_ = false;
  bool openFailedWhileWriting_ = false;
  std::string path_;
  std::int64_t frameLimit_ = 0;  // 0: no limit beyond libsndfile's own
  std::int64_t framesWritten_ = 0;  // including those still pending
  std::uint16_t channels_ = 0;
  Samples samples_ = Samples::kFloats;
  std::optional<DitheringQuantizer> quantizer_;
  // Small writes gather here and go to the file in large chunks.
  std::vector<float> pending_;
  std::vector<std::int32_t> integers_;
};

// Writes a whole file at once; `interleaved` must hold whole frames. The format follows the
// name and `request` as for the writer's second Open.
bool WriteAudioFile(const std::string& path, std::uint32_t sampleRate, std::uint16_t channels,
                    const std::vector<float>& interleaved, std::string* error,
                    const OutputFormatRequest& request = {});
