// Audio files through libsndfile: any readable file in as 32-bit float, and output written
// under a temporary name and renamed only when complete, so a failed run leaves no
// truncated file behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sf_private_tag;  // libsndfile's SNDFILE, kept out of this header

struct AudioFormatInfo {
  std::uint32_t sampleRate = 0;
  std::uint16_t channels = 0;
  std::int64_t frames = 0;
};

class AudioFileReader {
 public:
  AudioFileReader() = default;
  AudioFileReader(const AudioFileReader&) = delete;
  AudioFileReader& operator=(const AudioFileReader&) = delete;
  ~AudioFileReader();

  // Any file libsndfile reads. The channel count is reported as found; the caller decides
  // what it accepts. On failure `error` is one line naming the file.
  bool Open(const std::string& path, std::string* error);
  const AudioFormatInfo& Info() const { return info_; }
  // Reads up to `frames` interleaved frames as float: the count read, 0 at the end, and
  // -1 on a read error (the reason in LastError()).
  std::int64_t Read(float* interleaved, std::int64_t frames);
  const std::string& LastError() const { return lastError_; }

 private:
  void Close();

  sf_private_tag* file_ = nullptr;
  int fd_ = -1;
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
  // Removes the temporary file unless Commit succeeded.
  ~AudioFileWriter();

  // The format follows the extension (case-insensitive): .wav, and any other or no
  // extension, is 32-bit float WAV; .aif/.aiff 32-bit float AIFF; .flac 24-bit FLAC;
  // .ogg Vorbis; .caf 32-bit float CAF. An unwritable destination fails here.
  bool Open(const std::string& path, std::uint32_t sampleRate, std::uint16_t channels,
            std::string* error);
  bool Write(const float* interleaved, std::int64_t frames, std::string* error);
  // Completes the file and renames it onto the requested name.
  bool Commit(std::string* error);

 private:
  void Abandon();
  bool Fail(const std::string& reason, std::string* error);
  // Writes what has gathered in `pending_`.
  bool Flush(std::string* error);

  sf_private_tag* file_ = nullptr;
  int fd_ = -1;
  std::string path_;
  std::string tempPath_;
  std::int64_t frameLimit_ = 0;  // 0: no limit beyond libsndfile's own
  std::int64_t framesWritten_ = 0;  // including those still pending
  std::uint16_t channels_ = 0;
  bool raw_ = false;  // 32-bit float WAV: written without conversion
  // Small writes gather here and go to the file in large chunks.
  std::vector<float> pending_;
};

// Writes a whole file at once; `interleaved` must hold whole frames.
bool WriteAudioFile(const std::string& path, std::uint32_t sampleRate, std::uint16_t channels,
                    const std::vector<float>& interleaved, std::string* error);
