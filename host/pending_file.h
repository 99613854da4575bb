// An output file while it is written, put under its name only when complete. It is an
// unnamed file (O_TMPFILE) in the target's folder, which the kernel drops however the
// process ends; where the file system has no O_TMPFILE, a hidden named file beside the
// target, removed on SIGINT and SIGTERM. Either way the target is never half-written.
#pragma once

#include <string>

class PendingFile {
 public:
  enum class Kind { kUnnamedWherePossible, kNamed };

  PendingFile() = default;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() { Abandon(); }

  // On failure `reason` says why, without the path.
  bool Create(const std::string& target, Kind kind, std::string* reason);
  int Fd() const { return fd_; }
  // Puts the complete file under the target's name, replacing what was there.
  bool Commit(std::string* reason);
  // Discards the file.
  void Abandon();

 private:
  std::string HiddenName() const;

  std::string target_;
  std::string named_;  // the hidden name, while the file has one
  int ticket_ = -1;    // its registration for removal on SIGINT and SIGTERM
  int fd_ = -1;
};
