#include "host/audio_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "host/aiff_rate.h"
#include "host/wav_fmt_chunk.h"

namespace {

// Frames per read and write of the file itself (a few hundred kilobytes).
constexpr std::size_t kChunkFrames = 32768;

// WAV's 32-bit float samples are little-endian, as ours, and so are headerless ones we
// read and write: they move as bytes, unconverted (libsndfile would copy them one by one to
// the same values).
bool HoldsNativeFloats(int format) {
  const int major = format & SF_FORMAT_TYPEMASK;
  const int endian = format & SF_FORMAT_ENDMASK;
  if (std::endian::native != std::endian::little || (format & SF_FORMAT_SUBMASK) != SF_FORMAT_FLOAT) return false;
  return (major == SF_FORMAT_WAV && (endian == SF_ENDIAN_FILE || endian == SF_ENDIAN_LITTLE)) ||
         (major == SF_FORMAT_RAW && endian == SF_ENDIAN_LITTLE);
}

bool IsWav(int format) {
  const int major = format & SF_FORMAT_TYPEMASK;
  return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX;
}

// Bytes a sample takes in the file; 4 for encodings whose size varies (a bound that errs
// towards refusing early).
int SampleBytes(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return 1;
    case SF_FORMAT_PCM_16: return 2;
    case SF_FORMAT_PCM_24: return 3;
    case SF_FORMAT_DOUBLE: return 8;
    default: return 4;
  }
}

bool Seekable(int fd) { return ::lseek(fd, 0, SEEK_CUR) >= 0; }

std::string SystemError(int number) { return std::strerror(number); }

// libsndfile's reason without the "Error : " some of its messages start with: ours say it.
std::string SndfileReason(SNDFILE* file) {
  const std::string reason = sf_strerror(file);
  return reason.rfind("Error : ", 0) == 0 ? reason.substr(8) : reason;
}

}  // namespace

std::string FileDisplayName(const std::string& path, bool isOutput) {
  if (path != "-") return path;
  return isOutput ? "standard output" : "standard input";
}

AudioFileReader::~AudioFileReader() { Close(); }

void AudioFileReader::Close() {
  if (file_ != nullptr) sf_close(file_);
  if (fd_ >= 0) ::close(fd_);
  file_ = nullptr;
  fd_ = -1;
  info_ = {};
  aheadFrom_ = aheadTo_ = 0;
}

namespace {
// libsndfile reads a data chunk that claims more bytes than the file holds as far as the
// file goes, and notes it in its log as "data : 8000 (should be 4800)": the frames the
// header promised, in proportion.
std::int64_t PromisedFrames(SNDFILE* file, std::int64_t frames) {
  if (frames <= 0) return frames;
  char log[4096] = {};
  sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
  const char* line = std::strstr(log, "\ndata : ");
  long long declared = 0;
  long long holds = 0;
  if (!line || std::sscanf(line, "\ndata : %lld (should be %lld)", &declared, &holds) != 2) return frames;
  if (holds <= 0 || declared <= holds) return frames;
  return static_cast<std::int64_t>(static_cast<__int128>(frames) * declared / holds);
}
}  // namespace

bool AudioFileReader::Open(const std::string& path, std::string* error) { return Open(path, RawLayout{}, error); }

bool AudioFileReader::Open(const std::string& path, const RawLayout& raw, std::string* error) {
  Close();
  path_ = FileDisplayName(path, false);
  lastError_.clear();
  auto fail = [&](const std::string& reason) {
    lastError_ = path_ + ": " + reason;
    if (error != nullptr) *error = lastError_;
    Close();
    return false;
  };
  int fd = STDIN_FILENO;
  if (path == "-" && ::isatty(fd)) return fail("is a terminal; send the audio through a pipe or a redirection");
  if (path != "-") {
    // Opening the file ourselves gives the system's reason for a missing or unreadable
    // file, where libsndfile would only say that it failed.
    fd = fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return fail(SystemError(errno));
    struct stat status {};
    if (::fstat(fd_, &status) == 0 && S_ISDIR(status.st_mode)) return fail(SystemError(EISDIR));
  }
  SF_INFO sfInfo{};
  if (raw.sampleRate != 0) {
    sfInfo.samplerate = static_cast<int>(raw.sampleRate);
    sfInfo.channels = raw.channels;
    sfInfo.format = raw.format;
  }
  file_ = sf_open_fd(fd, SFM_READ, &sfInfo, SF_FALSE);
  if (file_ == nullptr) {
    // libsndfile refuses a header with a rate or channel count of 0 in these words, which
    // say nothing about the file.
    const std::string reason = SndfileReason(nullptr);
    if (reason.find("SF_INFO struct incomplete") != std::string::npos) {
      return fail("the file gives a sample rate or channel count of 0");
    }
    if (!Seekable(fd)) return fail(reason + " (through a pipe, send a format that streams: WAV, AU or raw)");
    return fail(reason);
  }
  if (sfInfo.samplerate <= 0) return fail("the file gives a sample rate of 0 Hz");
  // libsndfile turns an AIFF rate of 0 (or one below 1 Hz) into 1 Hz: the header decides.
  if ((sfInfo.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF) {
    const std::optional<double> rate = AiffSampleRate(fd);
    if (rate && !(*rate >= 1.0)) return fail("the file gives a sample rate of 0 Hz");
  }
  if (sfInfo.channels <= 0 || sfInfo.channels > UINT16_MAX) {
    return fail("unsupported channel count " + std::to_string(sfInfo.channels));
  }
  info_.sampleRate = static_cast<std::uint32_t>(sfInfo.samplerate);
  info_.channels = static_cast<std::uint16_t>(sfInfo.channels);
  // Through a pipe the header's length is a placeholder.
  info_.frames = Seekable(fd) ? sfInfo.frames : -1;
  info_.format = sfInfo.format;
  // An MP3's length is the decoder's estimate, its encoder's padding included: it promises
  // nothing a short read could break.
  info_.promisedFrames = (sfInfo.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG ? 0 : PromisedFrames(file_, info_.frames);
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
        lastError_ = path_ + ": " + SndfileReason(file_);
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
  file_ = nullptr;
  output_.Abandon();
  framesWritten_ = 0;
  frameLimit_ = 0;
}

bool AudioFileWriter::Fail(const std::string& reason, std::string* error) {
  if (error != nullptr) *error = path_ + ": " + reason;
  Abandon();
  return false;
}

bool AudioFileWriter::Open(const std::string& path, std::uint32_t sampleRate, std::uint16_t channels,
                           std::string* error) {
  OutputFormat format;
  if (!DecideOutputFormat(path, 0, {}, sampleRate, channels, &format, error)) return false;
  return Open(path, sampleRate, channels, format, error);
}

bool AudioFileWriter::Open(const std::string& path, std::uint32_t sampleRate, std::uint16_t channels,
                           const OutputFormat& format, std::string* error) {
  Abandon();
  path_ = FileDisplayName(path, true);
  openFailedWhileWriting_ = false;
  if (sampleRate == 0 || sampleRate > static_cast<std::uint32_t>(INT_MAX)) {
    return Fail("cannot write a sample rate of " + std::to_string(sampleRate) + " Hz", error);
  }
  if (channels == 0) return Fail("cannot write a file of 0 channels", error);

  toStandardOutput_ = path == "-";
  int fd = STDOUT_FILENO;
  if (toStandardOutput_ && ::isatty(fd)) return Fail("is a terminal; send the audio to a pipe or a redirection", error);
  if (!toStandardOutput_) {
    if (std::filesystem::path(path).filename().empty()) return Fail("no file name", error);
    // Renaming onto a device or a directory would replace it rather than write into it.
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
      return Fail(S_ISDIR(status.st_mode) ? SystemError(EISDIR) : "not a regular file", error);
    }
    std::string reason;
    if (!output_.Create(path, PendingFile::Kind::kUnnamedWherePossible, &reason)) return Fail(reason, error);
    fd = output_.Fd();
  }
  // From here on the destination is there: what fails is writing to it.
  openFailedWhileWriting_ = true;
  const bool streaming = toStandardOutput_ && !Seekable(fd);
  int sfFormat = format.sfFormat;
  const int subtype = sfFormat & SF_FORMAT_SUBMASK;
  floatWavFile_ = !streaming && (sfFormat & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV &&
                  (subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE);
  if (streaming && IsWav(sfFormat)) {
    // libsndfile writes WAV only where it can seek back to its sizes: through a pipe the
    // header goes first with sizes meaning "unknown", then the samples as they come.
    if (!WriteStreamingWavHeader(sampleRate, channels, subtype, error)) return false;
    sfFormat = SF_FORMAT_RAW | subtype | SF_ENDIAN_LITTLE;
  }
  SF_INFO sfInfo{};
  sfInfo.samplerate = static_cast<int>(sampleRate);
  sfInfo.channels = channels;
  sfInfo.format = sfFormat;
  file_ = sf_open_fd(fd, SFM_WRITE, &sfInfo, SF_FALSE);
  if (file_ == nullptr) {
    const std::string reason = SndfileReason(nullptr);
    if (streaming) {
      openFailedWhileWriting_ = false;  // the format, not the pipe
      return Fail("cannot write " + format.description + " through a pipe; WAV, AU and raw stream (e.g. --format wav)",
                  error);
    }
    return Fail(reason, error);
  }
  channels_ = channels;
  pending_.clear();
  pending_.reserve(kChunkFrames * channels);
  quantizer_.reset();
  if (format.integerBits != 0) {
    samples_ = Samples::kIntegers;
    quantizer_.emplace(format.integerBits, format.dither);
  } else if (HoldsNativeFloats(sfFormat)) {
    samples_ = Samples::kNativeFloats;
    // Without conversion there is no running peak to store, so no peak chunk is written.
    sf_command(file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  } else {
    samples_ = format.keepsOvers ? Samples::kFloats : Samples::kClampedFloats;
  }
  // WAV and AIFF keep 32-bit chunk sizes; past them libsndfile would write a broken header.
  const int major = sfFormat & SF_FORMAT_TYPEMASK;
  if (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_AIFF) {
    const std::int64_t headroom = 1 << 16;
    frameLimit_ = (std::int64_t{UINT32_MAX} - headroom) / (std::int64_t{channels} * SampleBytes(sfFormat));
  }
  return true;
}

bool AudioFileWriter::WriteStreamingWavHeader(std::uint32_t sampleRate, std::uint16_t channels, int subtype,
                                              std::string* error) {
  int bits = 0;
  std::uint16_t tag = 1;  // integer PCM
  switch (subtype) {
    case SF_FORMAT_PCM_U8: bits = 8; break;
    case SF_FORMAT_PCM_16: bits = 16; break;
    case SF_FORMAT_PCM_24: bits = 24; break;
    case SF_FORMAT_PCM_32: bits = 32; break;
    case SF_FORMAT_FLOAT: bits = 32, tag = 3; break;
    case SF_FORMAT_DOUBLE: bits = 64, tag = 3; break;
    default: return Fail("WAV through a pipe carries plain samples only; choose them with --bits", error);
  }
  const std::uint32_t blockAlign = channels * static_cast<std::uint32_t>(bits / 8);
  std::string header;
  auto put = [&header](std::uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) header.push_back(static_cast<char>(value >> (8 * k) & 0xFF));
  };
  header += "RIFF";
  put(0xFFFFFFFFu, 4);  // sizes unknown, as streamed WAV writes them
  header += "WAVEfmt ";
  // Float formats carry the header's cbSize (0), as the platform and sox expect them to.
  put(tag == 3 ? 18 : 16, 4);
  put(tag, 2);
  put(channels, 2);
  put(sampleRate, 4);
  put(sampleRate * blockAlign, 4);
  put(blockAlign, 2);
  put(static_cast<std::uint32_t>(bits), 2);
  if (tag == 3) put(0, 2);
  header += "data";
  put(0xFFFFFFFFu, 4);
  for (std::size_t done = 0; done < header.size();) {
    const ssize_t put = ::write(STDOUT_FILENO, header.data() + done, header.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return Fail("cannot write: " + SystemError(errno), error);
    done += static_cast<std::size_t>(put);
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
    return Fail("too long for this format (its sizes are 32-bit); write .caf, .w64 or .flac instead", error);
  }
  pending_.insert(pending_.end(), interleaved, interleaved + frames * channels_);
  framesWritten_ += frames;
  return pending_.size() >= kChunkFrames * channels_ ? Flush(error) : true;
}

bool AudioFileWriter::Flush(std::string* error) {
  const auto frames = static_cast<sf_count_t>(pending_.size() / channels_);
  if (frames == 0) return true;
  sf_count_t put = 0;
  switch (samples_) {
    case Samples::kNativeFloats: {
      const sf_count_t frameBytes = static_cast<sf_count_t>(channels_ * sizeof(float));
      put = sf_write_raw(file_, pending_.data(), frames * frameBytes) / frameBytes;
      break;
    }
    case Samples::kClampedFloats:
      for (float& sample : pending_) sample = std::isfinite(sample) ? std::clamp(sample, -1.0f, 1.0f) : 0.0f;
      put = sf_writef_float(file_, pending_.data(), frames);
      break;
    case Samples::kFloats: put = sf_writef_float(file_, pending_.data(), frames); break;
    case Samples::kIntegers:
      integers_.resize(pending_.size());
      quantizer_->Convert(pending_.data(), integers_.data(), pending_.size());
      put = sf_writef_int(file_, integers_.data(), frames);
      break;
  }
  if (put != frames) return Fail("write failed: " + SndfileReason(file_), error);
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
  if (floatWavFile_ && !ExtendFloatFmtChunk(toStandardOutput_ ? STDOUT_FILENO : output_.Fd())) {
    return Fail("cannot complete the file: " + SystemError(errno), error);
  }
  std::string reason;
  if (!toStandardOutput_ && !output_.Commit(&reason)) return Fail(reason, error);
  framesWritten_ = 0;
  return true;
}

bool WriteAudioFile(const std::string& path, std::uint32_t sampleRate, std::uint16_t channels,
                    const std::vector<float>& interleaved, std::string* error, const OutputFormatRequest& request) {
  if (channels != 0 && interleaved.size() % channels != 0) {
    if (error != nullptr) *error = path + ": the samples do not make whole frames";
    return false;
  }
  OutputFormat format;
  if (!DecideOutputFormat(path, 0, request, sampleRate, channels, &format, error)) return false;
  AudioFileWriter writer;
  if (!writer.Open(path, sampleRate, channels, format, error)) return false;
  const auto frames = static_cast<std::int64_t>(interleaved.size() / channels);
  return writer.Write(interleaved.data(), frames, error) && writer.Commit(error);
}
