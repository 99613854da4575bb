// A failure the host reports to its user: one line naming the file, plug-in or parameter
// and the reason, and the exit status (2 bad usage or input, 1 a failure while processing).
#pragma once

#include <stdexcept>
#include <string>

#include "platform/hresult.h"

inline constexpr int kExitBadInput = 2;
inline constexpr int kExitProcessing = 1;

// `text` with every control character written as \xNN: a message quotes what the user gave
// (a parameter name from an automation file may hold a NUL, a file name a line break), and
// must stay one whole line.
inline std::string EscapeControls(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

class HostError : public std::runtime_error {
 public:
  HostError(int exitCode, const std::string& message)
      : std::runtime_error(EscapeControls(message)), exitCode_(exitCode) {}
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
