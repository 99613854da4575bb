#include "host/pending_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "host/interruption.h"

namespace {
std::string SystemError(int number) { return std::strerror(number); }
}  // namespace

std::string PendingFile::HiddenName() const {
  const std::filesystem::path target(target_);
  return (target.parent_path() / ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()))).string();
}

bool PendingFile::Create(const std::string& target, Kind kind, std::string* reason) {
  Abandon();
  target_ = target;
  if (kind == Kind::kUnnamedWherePossible) {
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    // Read and write: a writer may read back what it wrote to finish a header in place.
    fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd_ >= 0) return true;
    // A file system without O_TMPFILE answers one of these; anything else is a real failure.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      *reason = "cannot create the file: " + SystemError(errno);
      return false;
    }
  }
  // Registered before it exists, so no instant has it on disk and unknown to the handler.
  named_ = HiddenName();
  ticket_ = RemoveOnInterruption(named_);
  fd_ = ::open(named_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    const int number = errno;
    ForgetOnInterruption(ticket_);
    ticket_ = -1;
    named_.clear();  // nothing was created
    *reason = "cannot create the file: " + SystemError(number);
    return false;
  }
  return true;
}

bool PendingFile::Commit(std::string* reason) {
  if (fd_ < 0) {
    *reason = "the file is not open for writing";
    return false;
  }
  if (named_.empty()) {
    // The unnamed file gets its hidden name first: a link cannot replace the target, a
    // rename can, in one step.
    named_ = HiddenName();
    ticket_ = RemoveOnInterruption(named_);
    ::unlink(named_.c_str());  // a leftover of a killed run with our process number
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, named_.c_str(), AT_SYMLINK_FOLLOW) != 0 &&
        ::linkat(fd_, "", AT_FDCWD, named_.c_str(), AT_EMPTY_PATH) != 0) {
      const int number = errno;
      ForgetOnInterruption(ticket_);
      ticket_ = -1;
      named_.clear();
      Abandon();
      *reason = "cannot put the finished file into place: " + SystemError(number);
      return false;
    }
  }
  // Like a copy, it is not forced to the disk: that is left to the system.
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    *reason = "cannot complete the file: " + SystemError(errno);
    Abandon();
    return false;
  }
  if (std::rename(named_.c_str(), target_.c_str()) != 0) {
    *reason = "cannot rename the finished file into place: " + SystemError(errno);
    Abandon();
    return false;
  }
  ForgetOnInterruption(ticket_);
  ticket_ = -1;
  named_.clear();
  return true;
}

void PendingFile::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  if (!named_.empty()) ::unlink(named_.c_str());
  ForgetOnInterruption(ticket_);
  ticket_ = -1;
  named_.clear();
  fd_ = -1;
}
