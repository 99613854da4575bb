// The audio reader on arbitrary file contents (an in-memory file, as the reader only takes
// a path): it opens with a usable format or refuses in one line naming the file, and reads
// whole frames to the end, never more than the header promised.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/audio_file.h"

namespace {
constexpr std::int64_t kBlockFrames = 4096;
// Enough to pass every read path of a small file; a header that promises more is the
// decoder's business, not worth the run's time.
constexpr std::int64_t kMostFrames = std::int64_t{1} << 22;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static MemoryFile file;
  const std::string path = file.Hold(data, size);
  AudioFileReader reader;
  std::string error;
  if (!reader.Open(path, &error)) {
    FUZZ_CHECK(error.starts_with(path + ": ") && error.find('\n') == std::string::npos);
    return 0;
  }
  const AudioFormatInfo info = reader.Info();
  FUZZ_CHECK(info.sampleRate > 0 && info.channels > 0);
  std::vector<float> block(static_cast<std::size_t>(kBlockFrames) * info.channels);
  std::int64_t total = 0;
  for (;;) {
    const std::int64_t got = reader.Read(block.data(), kBlockFrames);
    FUZZ_CHECK(got >= -1 && got <= kBlockFrames);
    if (got == -1) FUZZ_CHECK(reader.LastError().starts_with(path + ": "));
    if (got <= 0) break;
    total += got;
    if (total >= kMostFrames) return 0;
  }
  FUZZ_CHECK(info.frames < 0 || total <= info.frames);
  return 0;
}
