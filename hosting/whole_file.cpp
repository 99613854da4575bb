#include "hosting/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "hosting/host_error.h"

namespace {
// The message of a failure, with the system's reason. A destination that cannot be had is
// the user's to change; a failure while writing (a full disk) is one of processing.
[[noreturn]] void Failed(int exitCode, const std::string& path, const std::string& what, int error) {
  throw HostError(exitCode, path + ": cannot write " + what + " (" + std::strerror(error) + ")");
}

// Writes all of `bytes` to `fd`; the system's error, or 0.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}
}  // namespace

void WriteWholeFile(const std::string& path, std::string_view bytes, const std::string& what) {
  // A device or a pipe (/dev/stdout, a FIFO) is written in place: a file renamed over it
  // would replace it. A file goes beside it first, so a failure leaves the old one whole.
  struct stat status {};
  const bool special = ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
  if (special && S_ISDIR(status.st_mode)) Failed(kExitBadInput, path, what, EISDIR);
  const std::string target = special ? path : path + ".tmp-" + std::to_string(::getpid());
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) Failed(kExitBadInput, path, what, errno);
  int error = WriteAll(fd, bytes);
  // On a file, the bytes reach the disk before the name moves onto them.
  if (error == 0 && !special && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error != 0) {
    if (!special) std::remove(target.c_str());
    Failed(kExitProcessing, path, what, error);
  }
  if (!special && std::rename(target.c_str(), path.c_str()) != 0) {
    error = errno;
    std::remove(target.c_str());
    Failed(kExitProcessing, path, what, error);
  }
}
