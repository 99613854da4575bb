#include "host/audio_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// Frames per read and write of the file itself (a few hundred kilobytes).
constexpr std::size_t kChunkFrames = 32768;

// WAV's 32-bit float samples are little-endian, as ours: they move as bytes, unconverted
// (libsndfile would copy them one by one to the same values).
bool HoldsNativeFloats(int format) {
  const int endian = format & SF_FORMAT_ENDMASK;
  return std::endian::native == std::endian::little && (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV &&
         (format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT && (endian == SF_ENDIAN_FILE || endian == SF_ENDIAN_LITTLE);
}

struct OutputFormat {
  const char* extension;
  int format;
  const char* description;
};

constexpr OutputFormat kDefaultFormat = {".wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "32-bit float WAV"};
constexpr OutputFormat kOutputFormats[] = {
    kDefaultFormat,
    {".aif", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, "32-bit float AIFF"},
    {".aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, "32-bit float AIFF"},
    {".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "24-bit FLAC"},
    {".ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "Ogg Vorbis"},
    {".caf", SF_FORMAT_CAF | SF_FORMAT_FLOAT, "32-bit float CAF"},
};

std::string Lowercase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string SystemError(int number) { return std::strerror(number); }

}  // namespace

AudioFileReader::~AudioFileReader() { Close(); }

void AudioFileReader::Close() {
  if (file_ != nullptr) sf_close(file_);
  if (fd_ >= 0) ::close(fd_);
  file_ = nullptr;
  fd_ = -1;
  info_ = {};
}

bool AudioFileReader::Open(const std::string& path, std::string* error) {
  Close();
  path_ = path;
  lastError_.clear();
  auto fail = [&](const std::string& reason) {
    lastError_ = path + ": " + reason;
    if (error != nullptr) *error = lastError_;
    Close();
    return false;
  };
  // Opening the file ourselves gives the system's reason for a missing or unreadable
  // file, where libsndfile would only say that it failed.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return fail(SystemError(errno));
  struct stat status {};
  if (::fstat(fd_, &status) == 0 && S_ISDIR(status.st_mode)) return fail(SystemError(EISDIR));
  SF_INFO sfInfo{};
  file_ = sf_open_fd(fd_, SFM_READ, &sfInfo, SF_FALSE);
  if (file_ == nullptr) {
    // libsndfile refuses a header with a rate or channel count of 0 in these words, which
    // say nothing about the file.
    const std::string reason = sf_strerror(nullptr);
    if (reason.find("SF_INFO struct incomplete") != std::string::npos) {
      return fail("the file gives a sample rate or channel count of 0");
    }
    return fail(reason);
  }
  if (sfInfo.samplerate <= 0) return fail("the file gives a sample rate of 0 Hz");
  if (sfInfo.channels <= 0 || sfInfo.channels > UINT16_MAX) {
    return fail("unsupported channel count " + std::to_string(sfInfo.channels));
  }
  info_.sampleRate = static_cast<std::uint32_t>(sfInfo.samplerate);
  info_.channels = static_cast<std::uint16_t>(sfInfo.channels);
  info_.frames = sfInfo.frames;
  raw_ = HoldsNativeFloats(sfInfo.format);
  return true;
}

std::int64_t AudioFileReader::Read(float* interleaved, std::int64_t frames) {
  if (file_ == nullptr || frames <= 0) return 0;
  const std::size_t channels = info_.channels;
  if (ahead_.empty()) ahead_.resize(kChunkFrames * channels);
  std::int64_t done = 0;
  while (done < frames) {
    if (aheadFrom_ == aheadTo_) {
      const sf_count_t got =
          raw_ ? sf_read_raw(file_, ahead_.data(), static_cast<sf_count_t>(kChunkFrames * channels * sizeof(float))) /
                     static_cast<sf_count_t>(channels * sizeof(float))
               : sf_readf_float(file_, ahead_.data(), kChunkFrames);
      // A short count is the end of the file unless libsndfile recorded an error.
      if (got < static_cast<sf_count_t>(kChunkFrames) && sf_error(file_) != SF_ERR_NO_ERROR) {
        lastError_ = path_ + ": " + sf_strerror(file_);
        return -1;
      }
      if (got <= 0) break;
      aheadFrom_ = 0;
      aheadTo_ = static_cast<std::size_t>(got) * channels;
    }
    const std::size_t take = std::min(static_cast<std::size_t>(frames - done) * channels, aheadTo_ - aheadFrom_);
    std::memcpy(interleaved + done * channels, ahead_.data() + aheadFrom_, take * sizeof(float));
    aheadFrom_ += take;
    done += static_cast<std::int64_t>(take / channels);
  }
  return done;
}

AudioFileWriter::~AudioFileWriter() { Abandon(); }

void AudioFileWriter::Abandon() {
  if (file_ != nullptr) sf_close(file_);
  if (fd_ >= 0) ::close(fd_);
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
  file_ = nullptr;
  fd_ = -1;
  tempPath_.clear();
  framesWritten_ = 0;
  frameLimit_ = 0;
}

bool AudioFileWriter::Fail(const std::string& reason, std::string* error) {
  if (error != nullptr) *error = path_ + ": " + reason;
  Abandon();
  return false;
}

bool AudioFileWriter::Open(const std::string& path, std::uint32_t sampleRate,
                           std::uint16_t channels, std::string* error) {
  Abandon();
  path_ = path;
  if (sampleRate == 0 || sampleRate > static_cast<std::uint32_t>(INT_MAX)) {
    return Fail("cannot write a sample rate of " + std::to_string(sampleRate) + " Hz", error);
  }
  if (channels == 0) return Fail("cannot write a file of 0 channels", error);

  const std::filesystem::path target(path);
  const std::string name = target.filename().string();
  if (name.empty()) return Fail("no file name", error);
  const std::string extension = Lowercase(target.extension().string());
  OutputFormat format = kDefaultFormat;
  for (const OutputFormat& candidate : kOutputFormats) {
    if (extension == candidate.extension) format = candidate;
  }
  SF_INFO sfInfo{};
  sfInfo.samplerate = static_cast<int>(sampleRate);
  sfInfo.channels = channels;
  sfInfo.format = format.format;
  if (!sf_format_check(&sfInfo)) {
    const std::string which = extension.empty() ? std::string("no extension") : extension;
    return Fail("libsndfile cannot write " + std::string(format.description) + " (" + which +
                    ") with " + std::to_string(channels) + " channels at " +
                    std::to_string(sampleRate) + " Hz",
                error);
  }
  // Renaming onto a device or a directory would replace it rather than write into it.
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    return Fail(S_ISDIR(status.st_mode) ? SystemError(EISDIR) : "not a regular file", error);
  }

  // The temporary sits beside the target so the final rename stays on one file system.
  tempPath_ = (target.parent_path() / ("." + name + ".tmp-" + std::to_string(::getpid()))).string();
  fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    const int number = errno;
    tempPath_.clear();  // nothing was created
    return Fail("cannot create the file: " + SystemError(number), error);
  }
  // Float WAV takes our samples as they are; without conversion there is no running peak
  // to store, so no peak chunk is written.
  raw_ = HoldsNativeFloats(format.format);
  file_ = sf_open_fd(fd_, SFM_WRITE, &sfInfo, SF_FALSE);
  if (file_ == nullptr) return Fail(sf_strerror(nullptr), error);
  if (raw_) sf_command(file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  channels_ = channels;
  pending_.clear();
  pending_.reserve(kChunkFrames * channels);
  // Integer formats would otherwise wrap samples beyond full scale instead of clipping.
  if ((format.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_24) {
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  }
  // WAV and AIFF keep 32-bit chunk sizes; past them libsndfile would write a broken header.
  const int major = format.format & SF_FORMAT_TYPEMASK;
  if (major == SF_FORMAT_WAV || major == SF_FORMAT_AIFF) {
    const std::int64_t headroom = 1 << 16;
    frameLimit_ = (std::int64_t{UINT32_MAX} - headroom) / (std::int64_t{channels} * 4);
  }
  return true;
}

bool AudioFileWriter::Write(const float* interleaved, std::int64_t frames, std::string* error) {
  if (file_ == nullptr) {
    if (error != nullptr) *error = path_ + ": the file is not open for writing";
    return false;
  }
  if (frames < 0) return Fail("a negative frame count", error);
  if (frameLimit_ != 0 && frames > frameLimit_ - framesWritten_) {
    return Fail("too long for this format (its sizes are 32-bit); write .caf or .flac instead",
                error);
  }
  pending_.insert(pending_.end(), interleaved, interleaved + frames * channels_);
  framesWritten_ += frames;
  return pending_.size() >= kChunkFrames * channels_ ? Flush(error) : true;
}

bool AudioFileWriter::Flush(std::string* error) {
  const auto frames = static_cast<sf_count_t>(pending_.size() / channels_);
  if (frames == 0) return true;
  const sf_count_t frameBytes = static_cast<sf_count_t>(channels_ * sizeof(float));
  const sf_count_t put = raw_ ? sf_write_raw(file_, pending_.data(), frames * frameBytes) / frameBytes
                              : sf_writef_float(file_, pending_.data(), frames);
  if (put != frames) return Fail(std::string("write failed: ") + sf_strerror(file_), error);
  pending_.clear();
  return true;
}

bool AudioFileWriter::Commit(std::string* error) {
  if (file_ == nullptr) {
    if (error != nullptr) *error = path_ + ": the file is not open for writing";
    return false;
  }
  if (!Flush(error)) return false;
  const int closed = sf_close(file_);
  file_ = nullptr;
  if (closed != 0) return Fail(std::string("cannot complete the file: ") + sf_error_number(closed), error);
  // Renamed complete, so a failed run never shows a partial file under the final name.
  // Like a copy, it is not forced to the disk: that is left to the system.
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return Fail("cannot complete the file: " + SystemError(errno), error);
  if (std::rename(tempPath_.c_str(), path_.c_str()) != 0) {
    return Fail("cannot rename the finished file into place: " + SystemError(errno), error);
  }
  tempPath_.clear();
  framesWritten_ = 0;
  return true;
}

bool WriteAudioFile(const std::string& path, std::uint32_t sampleRate, std::uint16_t channels,
                    const std::vector<float>& interleaved, std::string* error) {
  if (channels != 0 && interleaved.size() % channels != 0) {
    if (error != nullptr) *error = path + ": the samples do not make whole frames";
    return false;
  }
  AudioFileWriter writer;
  if (!writer.Open(path, sampleRate, channels, error)) return false;
  const auto frames = static_cast<std::int64_t>(interleaved.size() / channels);
  return writer.Write(interleaved.data(), frames, error) && writer.Commit(error);
}
