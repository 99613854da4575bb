// A failure the host reports to its user: one line naming the file, plug-in or parameter
// and the reason, and the exit status (2 bad usage or input, 1 a failure while processing).
#pragma once

#include <stdexcept>
#include <string>

#include "platform/hresult.h"

inline constexpr int kExitBadInput = 2;
inline constexpr int kExitProcessing = 1;

class HostError : public std::runtime_error {
 public:
  HostError(int exitCode, const std::string& message) : std::runtime_error(message), exitCode_(exitCode) {}
  int ExitCode() const { return exitCode_; }

 private:
  int exitCode_;
};

// "what: reason (STATUS_NAME)", for a status a plug-in answered.
inline std::string StatusMessage(const std::string& what, const std::string& reason, HRESULT status) {
  return what + ": " + reason + " (" + StatusName(status) + ")";
}

// Throws HostError with StatusMessage when a plug-in refused.
inline void Check(HRESULT hr, const std::string& what, const std::string& reason, int exitCode = kExitProcessing) {
  if (FAILED(hr)) throw HostError(exitCode, StatusMessage(what, reason, hr));
}
